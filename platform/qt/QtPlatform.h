#pragma once
// The Qt side of the platform hooks: the screen list, the keyboard's current
// modifiers and the message box, installed once at start-up.
#include <QList>
#include <Qt>

#include "platform/DesktopWindow.h"
#include "platform/Keyboard.h"

class QScreen;

namespace platform {

// QGuiApplication's screens in its order; a screen's identity is its QScreen object
// and its usable area is the available geometry.
class QtScreenList : public ScreenList {
  public:
    std::vector<NativeScreenId> NativeScreens() const override;
    std::optional<Screen> ScreenAt(int64_t index) const override;
};

// Qt's modifier flags as the program names them: Alt is Option, Control is Command.
Keyboard::Modifiers ToKeyboardModifiers(Qt::KeyboardModifiers held);

// Installs the Qt screen list, the keyboard-state provider (Alt is Option, Control is
// Command) and a QMessageBox message box. Needs a QApplication.
void InstallQtPlatform();

}  // namespace platform
