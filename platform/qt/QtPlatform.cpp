/*
 * Connects the program's platform hooks to Qt. The screen list reads QGuiApplication's screens
 * each time it is asked, so it follows screens that are added or removed. The keyboard provider
 * asks Qt for the modifiers held at the moment of the call. The message box is a modal QMessageBox
 * titled with the application's name.
 */
#include "platform/qt/QtPlatform.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/SpecialFolder.h"

namespace platform {

std::vector<NativeScreenId> QtScreenList::NativeScreens() const {
    std::vector<NativeScreenId> ids;
    // The QScreen pointer itself serves as the screen's identity.
    for (QScreen* screen : QGuiApplication::screens()) ids.push_back(screen);
    return ids;
}

std::optional<Screen> QtScreenList::ScreenAt(int64_t index) const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index outside the current list gives nullopt instead of touching the QList.
    if (index < 0 || index >= screens.size()) return std::nullopt;
    const QRect r = screens[static_cast<qsizetype>(index)]->availableGeometry();
    return Screen{r.x(), r.y(), r.width(), r.height()};
}

Keyboard::Modifiers ToKeyboardModifiers(Qt::KeyboardModifiers held) {
    Keyboard::Modifiers m;
    // The Meta key maps to nothing, so it is never reported.
    m.option = held.testFlag(Qt::AltModifier);
    m.command = held.testFlag(Qt::ControlModifier);
    m.shift = held.testFlag(Qt::ShiftModifier);
    return m;
}

void InstallQtPlatform() {
    // Static, so the list outlives every caller that SetScreenList hands it to.
    static QtScreenList screens;
    SetScreenList(&screens);
    Keyboard::SetStateProvider(
        [] { return ToKeyboardModifiers(QGuiApplication::queryKeyboardModifiers()); });
    SetMsgBoxHandler([](const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon,
                        QString::fromStdString(SpecialFolder::ApplicationName()),
                        QString::fromStdString(text), QMessageBox::Ok);
        // exec() blocks in a local event loop until the user presses OK.
        box.exec();
    });
}

}  // namespace platform
