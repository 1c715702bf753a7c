// The platform hooks as the application installs them on Qt: the keyboard's
// current modifiers and the appearance read from the palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>

#include "platform/DesktopWindow.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/qt/Appearance.h"
#include "platform/qt/QtPlatform.h"

namespace {

// The hooks as the application installs them, while it lives; then back to those the
// test program had: its message boxes go to stderr, where a modal box would wait for
// a click no later test gives.
class InstalledQtPlatform {
  public:
    InstalledQtPlatform()
        : screens_(platform::SetScreenList(nullptr)),
          keyboard_(platform::Keyboard::SetStateProvider({})),
          boxes_(platform::SetMsgBoxHandler({})) {
        platform::InstallQtPlatform();
    }
    ~InstalledQtPlatform() {
        platform::SetScreenList(screens_);
        platform::Keyboard::SetStateProvider(keyboard_);
        platform::SetMsgBoxHandler(boxes_);
    }
    InstalledQtPlatform(const InstalledQtPlatform&) = delete;
    InstalledQtPlatform& operator=(const InstalledQtPlatform&) = delete;

  private:
    platform::ScreenList* screens_;
    platform::Keyboard::StateProvider keyboard_;
    platform::MsgBoxHandler boxes_;
};

TEST(QtKeyboardState, AltIsOptionAndControlIsCommand) {
    const InstalledQtPlatform installed;
    QWidget target;
    target.show();
    struct Case {
        Qt::KeyboardModifiers held;
        bool option, command, shift;
    };
    const Case cases[] = {
        {Qt::NoModifier, false, false, false},
        {Qt::AltModifier, true, false, false},
        {Qt::ControlModifier, false, true, false},
        {Qt::AltModifier | Qt::ControlModifier, true, true, false},
        {Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.held));
        // A key event carries the modifier state to the application, as typing does.
        QTest::keyPress(&target, Qt::Key_F13, c.held);
        EXPECT_EQ(platform::Keyboard::AsyncOptionKey(), c.option);
        EXPECT_EQ(platform::Keyboard::AsyncCommandKey(), c.command);
        EXPECT_EQ(platform::Keyboard::AsyncShiftKey(), c.shift);
        QTest::keyRelease(&target, Qt::Key_F13, c.held);
    }
    QTest::keyPress(&target, Qt::Key_F13, Qt::NoModifier);
}

TEST(Appearance, DarkWhenThePaletteIsDarkUnlessForced) {
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));

    QApplication::setPalette(dark);
    EXPECT_TRUE(platform::IsDarkMode());
    QApplication::setPalette(light);
    EXPECT_FALSE(platform::IsDarkMode());

    platform::SetDarkModeForTesting(true);
    EXPECT_TRUE(platform::IsDarkMode());
    platform::SetDarkModeForTesting(std::nullopt);
    EXPECT_FALSE(platform::IsDarkMode());
    QApplication::setPalette(original);
}

}  // namespace
