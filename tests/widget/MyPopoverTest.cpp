// The message popover: its margins, colours and placement, one message at a time, and
// the keyboard staying with the text area while it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <memory>

#include "app/MyPopover.h"
#include "app/Window1.h"
#include "platform/qt/Appearance.h"

namespace {

// Sets the test dark-mode override for as long as the object lives, then puts back the value that
// was in force before, so one case's appearance cannot leak into the next.
class Appearance {
  public:
    explicit Appearance(bool dark) : previous_(platform::SetDarkModeForTesting(dark)) {}
    ~Appearance() { platform::SetDarkModeForTesting(previous_); }

  private:
    std::optional<bool> previous_;
};

// The popover windows on screen now.
int VisiblePopovers() {
    // Counts every visible top-level widget that has Qt::ToolTip set, so any tooltip window
    // counts, not only this popover; zero means none of them is shown.
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowFlags().testFlag(Qt::ToolTip)) ++count;
    }
    return count;
}

class MyPopoverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        anchor = std::make_unique<QWidget>();
        // The anchor is 500 x 40, wider than any test message, and sits 100 px in from the
        // top-left of the available area, so left alignment and the room below can both be
        // checked.
        anchor->setGeometry(screen.left() + 100, screen.top() + 100, 500, 40);
        anchor->show();
        // Positions read through mapToGlobal are only settled once the window is exposed; if it
        // never is, the assertion ends SetUp.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(anchor.get()));
    }
    // Closing here leaves no popover on screen for the next test's count of visible tooltip
    // windows.
    void TearDown() override { popover.Close(); }

    // Content width minus fitted field width.
    int Extra() const {
        // The field is placed at x 24, so an Extra of 37 leaves 13 to its right and an Extra of 48
        // leaves 24.
        return popover.popover()->contentView()->width() - popover.textField()->width();
    }
    QRect Shown() const { return popover.popover()->window()->geometry(); }

    QRect screen;
    std::unique_ptr<QWidget> anchor;
    // Members are destroyed in reverse order, so the popover goes before the widget it was
    // anchored to.
    MyPopover popover;
};

TEST_F(MyPopoverTest, ContentIsWiderThanTheTextBy37AfterAFinalFullStopElse48) {
    struct Case {
        const char* message;
        int extra;
    };
    // The fourth message has its full stop first rather than last, and the empty message has none,
    // so both take the wider 48.
    const Case cases[] = {
        {"InDesignを最前面にしてください。", 37},
        {"自動保存は空です。", 37},
        {"起動しているInDesignがありません", 48},
        {"。で始まる", 48},
        {"", 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The third argument chooses the error colour; the last, as the rectangle form shows,
        // becomes the font's pixel size.
        popover.Show(c.message, anchor.get(), true, 16);
        // Ends this test before the field is dereferenced below.
        ASSERT_NE(popover.textField(), nullptr);
        EXPECT_EQ(Extra(), c.extra);
        // 24 on the left, 14 above and below.
        EXPECT_EQ(popover.textField()->pos(), QPoint(24, 14));
        // 28 is the 14 above plus the 14 below.
        EXPECT_EQ(popover.popover()->contentView()->height(), popover.textField()->height() + 28);
        EXPECT_EQ(popover.textField()->text(), QString::fromUtf8(c.message));
        EXPECT_TRUE(
            popover.textField()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    }
    // The empty message fits to no text: its field is narrower than any text's.
    popover.Show("", anchor.get(), true, 16);
    const int emptyWidth = popover.textField()->width();
    popover.Show("起動", anchor.get(), true, 16);
    EXPECT_LT(emptyWidth, popover.textField()->width());
}

TEST_F(MyPopoverTest, TextColourIsRedForErrorsElseFollowsTheAppearanceWhenShown) {
    struct Case {
        bool dark;
        bool isError;
        QColor colour;
    };
    const Case cases[] = {
        {false, true, QColor(Qt::red)},
        {true, true, QColor(Qt::red)},
        {false, false, QColor(Qt::black)},
        {true, false, QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dark ? "dark" : "light") + (c.isError ? " error" : " note"));
        // Scoped to one iteration, so the override is undone before the next case sets its own.
        Appearance appearance(c.dark);
        popover.Show("起動しているInDesignがありません", anchor.get(), c.isError, 16);
        EXPECT_EQ(popover.textField()->palette().color(QPalette::WindowText), c.colour);
        // And it is drawn so: some pixel of the field has that colour.
        const QImage image =
            popover.textField()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // RGB32 makes every pixel opaque, so an exact match with the opaque expected colour is
        // possible; antialiased edges differ, so finding one exact pixel is enough.
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = QColor(image.pixel(x, y)) == c.colour;
        EXPECT_TRUE(found);
    }
    // The colour is the appearance's at the moment of showing; a later change leaves it.
    {
        // The override ends with this block, yet the popover keeps the black it got when shown.
        Appearance light(false);
        popover.Show("自動保存は空です。", anchor.get(), false, 16);
    }
    Appearance dark(true);
    EXPECT_EQ(popover.textField()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(MyPopoverTest, OnlyOneMessageIsEverOnScreenAndCloseTwiceClosesOnce) {
    EXPECT_EQ(VisiblePopovers(), 0);
    popover.Close();  // nothing recorded: nothing happens
    EXPECT_EQ(popover.popover(), nullptr);

    popover.Show("起動しているInDesignがありません", anchor.get(), true, 16);
    // QPointer becomes null if the first window is deleted, so the check below holds whether
    // showing a new message deletes the old window or only hides it.
    QPointer<QWidget> first = popover.popover()->window();
    EXPECT_EQ(VisiblePopovers(), 1);
    popover.Show("InDesignドキュメントがありません", anchor.get(), true, 16);
    EXPECT_EQ(VisiblePopovers(), 1);
    EXPECT_TRUE(!first || !first->isVisible()) << "the first message stays on screen";
    EXPECT_EQ(popover.textField()->text(), QStringLiteral("InDesignドキュメントがありません"));

    popover.Close();
    EXPECT_EQ(VisiblePopovers(), 0);
    EXPECT_EQ(popover.popover(), nullptr);
    // A second Close after the first must leave the count at zero and the popover usable.
    popover.Close();
    EXPECT_EQ(VisiblePopovers(), 0);
    // Still usable after both.
    popover.Show("自動保存は空です。", anchor.get(), false, 16);
    EXPECT_EQ(VisiblePopovers(), 1);
}

TEST_F(MyPopoverTest, SitsBelowTheAnchorAtItsLeftOrAboveWhenBelowHasNoRoom) {
    popover.Show("InDesignを最前面にしてください。", anchor.get(), true, 16);
    // The anchor's rectangle in global coordinates, the same space as the popover window's
    // geometry.
    const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QRect shown = Shown();
    EXPECT_GT(shown.top(), anchorRect.bottom());
    // The popover starts below the anchor's last row, with a gap of less than 10 px.
    EXPECT_LT(shown.top() - anchorRect.bottom(), 10);
    // The anchor is wider than the message: the popover starts at the anchor's left,
    // as wide as its content, not centred.
    EXPECT_EQ(shown.left(), anchorRect.left());
    EXPECT_EQ(shown.width(), popover.popover()->contentView()->width());

    // At the screen's bottom there is no room below: it flips above.
    anchor->move(screen.left() + 100, screen.bottom() + 1 - anchor->height());
    // QRect::bottom is top + height - 1, so the move above puts the anchor's last row on the
    // screen's last available row; processing events lets the move take effect before the popover
    // reads the anchor.
    QApplication::processEvents();
    popover.Show("InDesignを最前面にしてください。", anchor.get(), true, 16);
    const QRect low(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    shown = Shown();
    EXPECT_LT(shown.bottom(), low.top());
    // Once flipped above, the whole popover stays inside the available area.
    EXPECT_TRUE(screen.contains(shown));
}

TEST_F(MyPopoverTest, RectFormUsesTheGivenRectangleAndTheEditorsFont) {
    Appearance dark(true);
    popover.editorFontName = [] { return std::string("DejaVuSans"); };
    const QRect rect(3, 5, 15, 20);
    popover.Show("U+3000", anchor.get(), rect, 20);
    // In this form the left margin is 15 instead of 24; with an Extra of 30 the right side also
    // gets 15, while the 14 above stays.
    EXPECT_EQ(popover.textField()->pos(), QPoint(15, 14));
    EXPECT_EQ(Extra(), 30);
    EXPECT_EQ(popover.textField()->font().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(popover.textField()->font().pixelSize(), 20);
    EXPECT_EQ(popover.textField()->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The popover's left edge follows the given rectangle's left, not the anchor's.
    EXPECT_EQ(Shown().left(), anchor->mapToGlobal(rect.topLeft()).x());
    EXPECT_GT(Shown().top(), anchor->mapToGlobal(rect.bottomLeft()).y());
}

// Uses the real window and its own popover over its text area, to check focus and activation
// together.
TEST(MyPopoverWindow, TheTextAreaKeepsTheKeyboardWhileAMessageShows) {
    Window1 window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.TextArea1()->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), window.TextArea1());

    // Anchored to the viewport, the same widget that takes the click below.
    window.MyPopover1().Show("InDesignドキュメントがありません", window.TextArea1()->viewport(),
                             true, 16);
    QApplication::processEvents();
    EXPECT_TRUE(window.MyPopover1().popover()->isShown());
    // The popover must neither take the focus nor make its own window active.
    EXPECT_EQ(QApplication::focusWidget(), window.TextArea1());
    EXPECT_EQ(QApplication::activeWindow(), &window);
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_EQ(window.TextArea1()->Text(), QStringLiteral("abc"));

    // A click elsewhere in the window takes the message away.
    QTest::mouseClick(window.TextArea1()->viewport(), Qt::LeftButton);
    // Clicking the viewport, outside the popover, dismisses it.
    EXPECT_EQ(VisiblePopovers(), 0);
    // Close after that dismissal must still do no harm.
    window.MyPopover1().Close();
}

}  // namespace
