// The Qt controls and window base the program's window is made of: key and menu
// hooks of the text area, the overlay seam, window events and the title-bar mapping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/DesktopWindow.h"
#include "platform/qt/DesktopCanvas.h"
#include "platform/qt/DesktopTextArea.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtWindow.h"
#include "platform/qt/TextOverlay.h"

namespace {

using platform::DesktopMenuItem;
using platform::DesktopTextArea;
using platform::QtWindow;

// For each key, one hook that consumes it and one that declines it each run on a fresh window; the
// test checks the key string, the modifier flags, and that the hook runs before the area's text
// changes.
TEST(DesktopTextArea, KeyDownSeesEveryKeyBeforeTheTextChanges) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString expected;
        QString inserted;  // what the area adds when the hook declines
        // Going by the table, Alt reports option, Control reports command, Shift reports shift,
        // and Meta reports none of them.
        bool option = false, command = false, shift = false;  // as the hook gets them
    };
    // Keypad Enter gives a different key string from Return yet still inserts a line feed; Return
    // with Control and Alt inserts nothing even when the hook declines it.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, QString(QChar(13)), "\n"},
        {Qt::Key_Return, Qt::AltModifier, QString(QChar(13)), "\n", true},
        // Shift-Return breaks the line like Return, never with a line separator.
        {Qt::Key_Return, Qt::ShiftModifier, QString(QChar(13)), "\n", false, false, true},
        {Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier, QString(QChar(3)), "\n", false,
         false, true},
        {Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier, QString(QChar(13)), "", true, true},
        {Qt::Key_Tab, Qt::NoModifier, QString(QChar(9)), "\t"},
        {Qt::Key_A, Qt::MetaModifier, "a", "a"},
        {Qt::Key_Left, Qt::NoModifier, QString(QChar(28)), ""},
        {Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)), ""},
    };
    for (const Case& c : cases) {
        // With true the hook consumes the key and the text must stay empty; with false the area's
        // own handling must produce the inserted text.
        for (bool consume : {true, false}) {
            SCOPED_TRACE("key " + std::to_string(int(c.key)) + " modifiers " +
                         std::to_string(int(c.modifiers)) + (consume ? " consumed" : " declined"));
            // A new window for each run keeps focus and text from carrying over.
            QWidget window;
            auto* area = new DesktopTextArea(&window);
            auto* other = new DesktopTextArea(&window);  // Tab must not move the focus here
            (void)other;
            window.show();
            area->setFocus();
            std::vector<QString> seen;
            std::vector<QString> textAtKey;
            std::vector<platform::Keyboard::Modifiers> heldAtKey;
            // Records the key, the text as it stands during the call and the modifiers, then
            // returns consume to accept or decline the key.
            area->KeyDown = [&](DesktopTextArea& a, const QString& key,
                                const platform::Keyboard::Modifiers& held) {
                seen.push_back(key);
                textAtKey.push_back(a.Text());
                heldAtKey.push_back(held);
                return consume;
            };
            QTest::keyClick(area, c.key, c.modifiers);
            // Exactly one call per click: the hook must not also see the release.
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0], c.expected);
            // The modifiers recorded with the event.
            EXPECT_EQ(heldAtKey[0].option, c.option);
            EXPECT_EQ(heldAtKey[0].command, c.command);
            EXPECT_EQ(heldAtKey[0].shift, c.shift);
            // The area is empty at each press, so an empty text here shows the hook runs before
            // any insertion.
            EXPECT_EQ(textAtKey[0], QString());
            // Return with Alt or Control inserts nothing in a plain text edit; Tab
            // inserts a tab rather than moving the focus to the other area.
            EXPECT_EQ(area->Text(), consume ? QString() : c.inserted);
        }
    }
}

TEST(DesktopTextArea, TextIsWhatWasTypedWithLineFeeds) {
    // No-break spaces, tabs and ideographic spaces survive; every line break shown,
    // a paragraph end or a line separator, typed or set, reads as LF.
    const QString text = QString::fromUtf8("a\u00A0b\tc\u3000d\ne\u2028f");
    const QString read = QString::fromUtf8("a\u00A0b\tc\u3000d\ne\nf");
    DesktopTextArea area;
    area.SetText(text);
    EXPECT_EQ(area.Text(), read);
    // SelectedText applies the same line-break conversion as Text, so a full selection reads the
    // same.
    area.selectAll();
    EXPECT_EQ(area.SelectedText(), read);

    DesktopTextArea typed;
    // Declines every key, so the area's default insertion runs for each one.
    typed.KeyDown = [](DesktopTextArea&, const QString&, const platform::Keyboard::Modifiers&) {
        return false;
    };
    typed.show();
    QTest::keyClicks(&typed, QString::fromUtf8("x\u00A0y"));
    QTest::keyClick(&typed, Qt::Key_Return);
    // Each Return variant goes through the declining hook and then to the area's own handling.
    QTest::keyClick(&typed, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(&typed, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&typed, "z");
    // Alt-Return and Shift-Return each add a line feed like plain Return, giving three in a row
    // before z.
    EXPECT_EQ(typed.Text(), QString::fromUtf8("x\u00A0y\n\n\nz"));
    // Each of them a paragraph of its own in the document.
    EXPECT_EQ(typed.document()->blockCount(), 4);
    // No U+2028 is stored in the document, so none of the breaks became a line separator.
    EXPECT_FALSE(typed.document()->toRawText().contains(QChar::LineSeparator));
}

// With no hooks assigned, keys insert normally; raising the events does nothing, and a menu choice
// with a null item returns false.
TEST(DesktopTextArea, WithoutHooksItIsAPlainTextEdit) {
    DesktopTextArea area;
    area.show();
    QTest::keyClicks(&area, "ab");
    QTest::keyClick(&area, Qt::Key_Return);
    EXPECT_EQ(area.Text(), "ab\n");
    area.RaiseOpening();
    area.RaiseClosing();
    EXPECT_FALSE(area.ContextualMenuChosen(nullptr));
}

// Records each paint call and fills a 4 x 4 square of 0xFF0080 at the viewport's origin, so the
// grab can show that the overlay paints on top.
class RecordingOverlay : public platform::TextOverlay {
  public:
    void paint(const QPlainTextEdit& view, QPainter& painter, const QRect& exposed) override {
        views.push_back(&view);
        rects.push_back(exposed);
        painter.fillRect(QRect(0, 0, 4, 4), QColor(0xFF, 0x00, 0x80));
    }
    std::vector<const QPlainTextEdit*> views;
    std::vector<QRect> rects;
};

TEST(DesktopTextArea, OverlayPaintsOverTheTextOnTheViewport) {
    DesktopTextArea area;
    area.resize(200, 60);
    area.setFrameShape(QFrame::NoFrame);
    area.SetText("\tsome text");
    auto overlay = std::make_shared<RecordingOverlay>();
    area.setTextOverlay(overlay);
    area.show();
    // The grab below needs the area exposed, so that the overlay has already been asked to paint.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const QImage image = area.grab().toImage();
    ASSERT_FALSE(overlay->views.empty());
    EXPECT_EQ(overlay->views.back(), &area);
    EXPECT_FALSE(overlay->rects.back().isEmpty());
    // The viewport's origin within the area; the overlay paints in viewport coordinates.
    const QPoint origin = area.viewport()->mapTo(&area, QPoint(0, 0));
    // Inside the 4 x 4 square the overlay's colour shows over the text; (6, 6) lies outside the
    // square, so it must not have that colour.
    EXPECT_EQ(image.pixel(origin + QPoint(1, 1)) & 0xFFFFFF, 0xFF0080u);
    EXPECT_NE(image.pixel(origin + QPoint(6, 6)) & 0xFFFFFF, 0xFF0080u);

    overlay->views.clear();
    // With the overlay removed, a fresh grab must not call the old one again.
    area.setTextOverlay(nullptr);
    area.grab();
    EXPECT_TRUE(overlay->views.empty());
}

TEST(DesktopTextArea, ContextualMenuComesFromTheHookOrTheStandardItems) {
    DesktopTextArea area;
    area.SetText("text");
    // No hook: the standard editing menu.
    EXPECT_FALSE(area.BuildContextualMenu({1, 1})->actions().isEmpty());

    QPoint asked;
    // The hook fills the base item and gets the point that was passed to BuildContextualMenu; a
    // "-" title becomes a separator and an item with children becomes a submenu.
    area.ConstructContextualMenu = [&](DesktopTextArea&, DesktopMenuItem& base, int x, int y) {
        asked = {x, y};
        base.AddMenu(std::make_shared<DesktopMenuItem>("first", 7));
        base.AddMenu(std::make_shared<DesktopMenuItem>("-"));
        auto sub = std::make_shared<DesktopMenuItem>("sub");
        sub->AddMenu(std::make_shared<DesktopMenuItem>("inner", 14));
        base.AddMenu(sub);
        return false;
    };
    std::unique_ptr<QMenu> menu = area.BuildContextualMenu({5, 9});
    EXPECT_EQ(asked, QPoint(5, 9));
    // Three top-level actions (the item, the separator and the submenu), so nested items are not
    // flattened.
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "first");
    EXPECT_TRUE(menu->actions()[1]->isSeparator());
    ASSERT_NE(menu->actions()[2]->menu(), nullptr);

    // Choosing an action hands its item to the hook.
    std::vector<std::int64_t> chosen;
    // Receives the item behind the triggered action; its Tag is the number it was built with.
    area.ContextualMenuItemSelected = [&](DesktopTextArea&, DesktopMenuItem* item) {
        chosen.push_back(item->Tag());
        return true;
    };
    menu->actions()[0]->trigger();
    // The submenu's action reaches the same hook, adding 14.
    menu->actions()[2]->menu()->actions()[0]->trigger();
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{7, 14}));

    // A hook that adds nothing leaves the standard menu.
    area.ConstructContextualMenu = [](DesktopTextArea&, DesktopMenuItem&, int, int) {
        return true;
    };
    menu = area.BuildContextualMenu({1, 1});
    EXPECT_NE(menu->actions().size(), 0);
    // The first standard action is not the earlier hook's item, so nothing is kept from the
    // previous menu.
    EXPECT_NE(menu->actions()[0]->text(), "first");
}

// A window that writes down its events.
class EventWindow : public QtWindow {
  public:
    // The area's Opening and Closing hooks log into the same list as the window's events, so their
    // order relative to each other can be checked.
    EventWindow() {
        resize(300, 38);
        area = new DesktopTextArea(this);
        area->Opening = [this](DesktopTextArea&) { log.push_back("area opening"); };
        area->Closing = [this](DesktopTextArea&) { log.push_back("area closing"); };
    }
    std::vector<std::string> log;
    DesktopTextArea* area;
    // Each flag makes its event throw after logging, to test that showing and closing still go
    // ahead.
    bool failOpening = false;
    bool failClosing = false;

  protected:
    void Event_Opening() override {
        log.push_back("opening");
        if (failOpening) throw std::runtime_error("opening failed");
    }
    void Event_Closing() override {
        log.push_back("closing");
        if (failClosing) throw std::runtime_error("closing failed");
    }
    void Event_Restored() override { log.push_back("restored"); }
    void Event_Activated() override { log.push_back("activated"); }
    void Event_Deactivated() override { log.push_back("deactivated"); }
};

// Showing twice and closing twice must log each event only once, with the area's event before the
// window's.
TEST(QtWindow, OpeningRunsOnceBeforeTheFirstShowAndClosingOnce) {
    EventWindow w;
    bool visibleAtOpening = true;
    // Replaces the hook so it also notes whether the window was already visible when the area
    // opened.
    w.area->Opening = [&](DesktopTextArea&) {
        visibleAtOpening = w.isVisible();
        w.log.push_back("area opening");
    };
    w.show();
    w.hide();
    w.show();
    // The area's Opening ran before the window became visible.
    EXPECT_FALSE(visibleAtOpening);
    w.close();
    w.close();
    const std::vector<std::string> expected{"area opening", "opening", "area closing", "closing"};
    EXPECT_EQ(w.log, expected);
}

TEST(QtWindow, AFailingOpeningOrClosingStillShowsOrClosesAndPassesTheErrorOn) {
    EventWindow w;
    w.failOpening = true;
    // The exception from Event_Opening reaches the caller of show, yet the window is visible
    // anyway.
    EXPECT_THROW(w.show(), std::runtime_error);
    EXPECT_TRUE(w.isVisible());

    w.failClosing = true;
    int closed = 0;
    // Counts Closed emissions, to show that closing completes once despite the throw.
    QObject::connect(&w, &QtWindow::Closed, [&] { ++closed; });
    // Through the event system the App's boundary takes the exception; the window goes.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(w.log.back(), "closing");
    // Runs any events the close left queued while the window still exists.
    QApplication::processEvents();
}

// Activation and deactivation are sent directly; only the return from minimised logs restored, so
// maximising after it adds nothing.
TEST(QtWindow, ActivationAndRestoreReachTheEvents) {
    EventWindow w;
    w.show();
    w.log.clear();
    QEvent activate(QEvent::WindowActivate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&w, &activate);
    QApplication::sendEvent(&w, &deactivate);
    w.setWindowState(Qt::WindowMinimized);
    w.setWindowState(Qt::WindowNoState);
    w.setWindowState(Qt::WindowMaximized);
    const std::vector<std::string> expected{"activated", "deactivated", "restored"};
    EXPECT_EQ(w.log, expected);
}

TEST(QtWindow, TitleBarSettingsBecomeWindowFlags) {
    QtWindow w;
    // A tool window kept on top; these flags must survive the title-bar changes below.
    w.SetWindowType(Qt::Tool | Qt::WindowStaysOnTopHint);
    // Buttons 1 and 2 are hidden through the window; button 0 is hidden later through the native
    // handle.
    w.SetHasStandardButton(1, false);
    w.SetHasStandardButton(2, false);
    auto* toolbar = new platform::DesktopToolbar(&w);
    // The native handle reports no toolbar until SetToolbar attaches one.
    platform::NativeWindow& native = *w.Handle();
    EXPECT_EQ(native.toolbar(), nullptr);
    w.SetToolbar(toolbar);

    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));

    // The title-bar steps, as the program makes them.
    native.setTitleVisibility(1);
    // The bits are added to the current mask; together with the hidden title they do not yet make
    // the window frameless.
    native.setStyleMask(native.styleMask() | 0x8000 | 0x40000);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint)) << "title bar still opaque";
    // Makes the title bar transparent; before this the window still had its frame, as the check
    // above shows.
    native.setTitlebarAppearsTransparent(true);
    ASSERT_NE(native.toolbar(), nullptr);
    native.toolbar()->setShowsBaselineSeparator(false);
    native.toolbar()->setDisplayMode(1);
    // Hides all three standard buttons through the native handle, in a different order from their
    // numbering.
    for (int kind : {1, 2, 0}) native.standardWindowButton(kind)->setHidden(true);

    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::Tool));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.TitleVisibility(), 1);
    // The mask holds the starting bits together with the two added above.
    EXPECT_EQ(w.StyleMask(), uint64_t(1 | 2 | 8 | 0x8000 | 0x40000));
    EXPECT_TRUE(w.TitlebarAppearsTransparent());
    EXPECT_FALSE(toolbar->ShowsBaselineSeparator());
    EXPECT_EQ(toolbar->DisplayMode(), 1);
    for (int kind : {0, 1, 2}) EXPECT_TRUE(w.StandardButtonHidden(kind)) << kind;
    // There is no button of kind 3 on this window.
    EXPECT_EQ(native.standardWindowButton(3), nullptr);

    // With the title bar back, the hidden close button stays away.
    native.setTitlebarAppearsTransparent(false);
    // The frame returns, but the close-button hint that was hidden above does not come back.
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

// The title-bar steps that let the content reach under a hidden, transparent title bar.
void HideTitleBarOverContent(QtWindow& w) {
    // Hides the title, then adds the mask bit, then makes the title bar transparent.
    w.Handle()->setTitleVisibility(1);
    w.Handle()->setStyleMask(w.Handle()->styleMask() | 0x8000);
    w.Handle()->setTitlebarAppearsTransparent(true);
}

TEST(QtWindow, ChangingTheLookOfAShownWindowKeepsItShownInPlace) {
    QtWindow w;
    w.setGeometry(40, 50, 300, 38);
    w.show();
    HideTitleBarOverContent(w);
    EXPECT_TRUE(w.isVisible());
    // The content stays where it was; the band grows above it.
    EXPECT_EQ(w.ContentGeometry(), QRect(40, 50, 300, 38));
    // The band is 30: the window's top moves from 50 to 20 and its height grows from 38 to 68, so
    // the content keeps its place on screen.
    EXPECT_EQ(w.geometry(), QRect(40, 20, 300, 68));
}

TEST(QtWindow, ContentUnderTheTitleBarHasTheBandAboveItAndControlsReachIntoIt) {
    QtWindow w;
    w.SetMinimumSize(200, 38);
    w.SetBounds({100, 200, 600, 38});
    auto* area = new DesktopTextArea(&w);
    // A top of -30 and a height of 67 reach 30 above the content, where the band will be; with all
    // four flags set the area stretches when the content grows, as checked below, and the picture
    // has none set.
    w.PlaceControl(area, QRect(28, -30, 572, 67), {true, true, true, true});
    auto* picture = new QWidget(&w);
    w.PlaceControl(picture, QRect(10, 2, 15, 20), {});
    // With a title bar the part above the content is not the window's.
    EXPECT_EQ(w.TitleBarBand(), 0);
    // Without a band the area keeps its negative top as given.
    EXPECT_EQ(area->geometry(), QRect(28, -30, 572, 67));

    HideTitleBarOverContent(w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.TitleBarBand(), QtWindow::kTitleBarBand);
    // The window's top is 200 - 30 = 170 and its height is 38 + 30 = 68.
    EXPECT_EQ(w.geometry(), QRect(100, 170, 600, 68));
    // Every side the program reads is still the content's.
    EXPECT_EQ(w.ContentGeometry(), QRect(100, 200, 600, 38));
    EXPECT_EQ(w.Left(), 100);
    EXPECT_EQ(w.Top(), 200);
    EXPECT_EQ(w.Width(), 600);
    EXPECT_EQ(w.Height(), 38);
    EXPECT_EQ(w.Bounds().Bottom(), 238);
    EXPECT_EQ(w.MinimumHeight(), 38);
    // The text area fills band and content: all of it inside the window.
    EXPECT_EQ(area->geometry(), QRect(28, 0, 572, 68 - 1));
    EXPECT_TRUE(w.rect().contains(area->geometry()));
    // The picture moves down by the band too, from y 2 to 32, and keeps its size.
    EXPECT_EQ(picture->geometry(), QRect(10, 32, 15, 20));

    // Growing keeps the content's top and stretches the area with the content.
    w.SetHeight(60);
    // A content height of 60 makes the window 90 high; the area becomes 60 + 30 - 1 = 89.
    EXPECT_EQ(w.Top(), 200);
    EXPECT_EQ(w.geometry(), QRect(100, 170, 600, 90));
    EXPECT_EQ(area->geometry(), QRect(28, 0, 572, 89));
    w.SetHeight(10);
    EXPECT_EQ(w.Height(), 38) << "the minimum is the content's";
    // SetTop moves the content's top; the window starts 30 above it, at 270.
    w.SetTop(300);
    EXPECT_EQ(w.geometry().top(), 270);

    // The title bar back: no band, the content unmoved.
    w.Handle()->setTitlebarAppearsTransparent(false);
    EXPECT_EQ(w.TitleBarBand(), 0);
    // With the band gone the window is the same as the content, at the top of 300 set above.
    EXPECT_EQ(w.geometry(), QRect(100, 300, 600, 38));
    EXPECT_EQ(w.MinimumHeight(), 38);
    // The area gets its first rectangle back, negative top included.
    EXPECT_EQ(area->geometry(), QRect(28, -30, 572, 67));
}

TEST(QtWindow, BoundsAndSidesReadBackWhatWasSet) {
    QtWindow w;
    w.setMinimumSize(200, 38);
    // Fractional positions are cut off: 100.9 gives 100 and 200.2 gives 200.
    w.SetBounds({100.9, 200.2, 640, 48});
    EXPECT_EQ(w.geometry(), QRect(100, 200, 640, 48));
    const platform::Rect b = w.Bounds();
    EXPECT_EQ(b.Left, 100);
    // Bottom is top plus height: 200 + 48 = 248.
    EXPECT_EQ(b.Bottom(), 248);
    w.SetLeft(7);
    w.SetTop(9);
    w.SetWidth(300);
    w.SetHeight(40);
    EXPECT_EQ(w.geometry(), QRect(7, 9, 300, 40));
    // The minimum set through Qt's setMinimumSize reads back through MinimumWidth and
    // MinimumHeight.
    EXPECT_EQ(w.MinimumWidth(), 200);
    EXPECT_EQ(w.MinimumHeight(), 38);

    // Shown with a frame, the sides are still the content's.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Once the window is shown with a frame, SetLeft and SetTop still place the content rather
    // than the frame, as geometry confirms.
    w.SetLeft(30);
    w.SetTop(40);
    EXPECT_EQ(w.Left(), 30);
    EXPECT_EQ(w.Top(), 40);
    EXPECT_EQ(w.geometry(), QRect(30, 40, 300, 40));
}

// Screens are listed primary first; ScreenAt gives none for a negative index or for one past the
// end.
TEST(QtWindow, ScreenIsTheScreenHoldingTheWindowOrNone) {
    platform::QtScreenList screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const std::vector<platform::NativeScreenId> ids = screens.NativeScreens();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids[0], primary);
    const QRect available = primary->availableGeometry();
    const std::optional<platform::Screen> first = screens.ScreenAt(0);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->AvailableLeft, available.x());
    EXPECT_EQ(first->AvailableWidth, available.width());
    EXPECT_EQ(first->AvailableHeight, available.height());
    EXPECT_FALSE(screens.ScreenAt(int64_t(ids.size())).has_value());
    EXPECT_FALSE(screens.ScreenAt(-1).has_value());

    QtWindow w;
    w.setGeometry(available.x() + 10, available.y() + 10, 300, 38);
    EXPECT_EQ(w.Handle()->screen(), primary);
    // A position far outside every screen gives a null screen, not the nearest one.
    w.setGeometry(-50000, -50000, 300, 38);
    EXPECT_EQ(w.Handle()->screen(), nullptr);
}

TEST(DesktopCanvas, ReportsThePressPositionAndDrawsItsBackdrop) {
    platform::DesktopCanvas canvas;
    canvas.resize(15, 20);
    std::vector<QPoint> presses;
    canvas.MouseDown = [&](platform::DesktopCanvas&, int x, int y) {
        presses.push_back({x, y});
        return true;
    };
    // The hook gets the press in canvas coordinates, unchanged.
    QTest::mouseClick(&canvas, Qt::LeftButton, {}, QPoint(3, 17));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], QPoint(3, 17));

    // A screen of ratio 1 gets the 1x pixels, drawn over the whole canvas.
    QImage red(15, 20, QImage::Format_ARGB32);
    red.fill(QColor(0xFF, 0, 0));
    QImage blue(30, 40, QImage::Format_ARGB32);
    blue.fill(QColor(0, 0, 0xFF));
    blue.setDevicePixelRatio(2);
    // The 2x image is listed first, yet a screen of ratio 1 draws the 1x red, filling the 15 x 20
    // canvas corner to corner.
    canvas.SetBackdrop(std::make_shared<const platform::PictureImage>(std::vector{blue, red}));
    const QImage drawn = canvas.grab().toImage();
    EXPECT_EQ(drawn.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(drawn.pixel(14, 19) & 0xFFFFFF, 0xFF0000u);

    // Only 2x pixels: scaled down into the canvas.
    canvas.SetBackdrop(std::make_shared<const platform::PictureImage>(blue));
    const QImage scaled = canvas.grab().toImage();
    // Both the centre and the far corner are blue: the 30 x 40 pixels fill the 15 x 20 canvas.
    EXPECT_EQ(scaled.pixel(7, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(scaled.pixel(14, 19) & 0xFFFFFF, 0x0000FFu);
}

// The choice depends on the device pixel ratio, whatever the order of the list.
TEST(PictureImage, EachScreenGetsTheFirstDensityAtLeastAsFine) {
    auto image = [](int scale) {
        QImage pixels(15 * scale, 20 * scale, QImage::Format_ARGB32);
        pixels.setDevicePixelRatio(scale);
        return pixels;
    };
    const platform::PictureImage both(std::vector{image(2), image(1)});
    const platform::PictureImage onlyFine(image(2));
    struct Case {
        const platform::PictureImage& picture;
        qreal ratio;
        qreal expected;
    };
    // At 1.25 the 2x image is picked, as the first at least that fine; at 3.0 nothing is that
    // fine, so the finest, 2x, is used; with only 2x, every ratio gets it.
    const Case cases[] = {
        {both, 1.0, 1.0}, {both, 1.25, 2.0},    {both, 2.0, 2.0},
        {both, 3.0, 2.0}, {onlyFine, 1.0, 2.0}, {onlyFine, 3.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(c.picture.ForDevicePixelRatio(c.ratio).devicePixelRatio(), c.expected);
        // Size is 15 x 20 in points, whichever density is picked.
        EXPECT_EQ(c.picture.Size(), QSizeF(15, 20));
    }
}

}  // namespace

namespace {

// With hiding on, the inactive highlight colour must not appear in the grab at all; with it off,
// more than 20 pixels must have that colour.
TEST(DesktopTextArea, HiddenSelectionIsNotPaintedInAnInactiveWindow) {
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "shown");
        DesktopTextArea area;
        area.resize(200, 40);
        area.SetBackgroundColor(Qt::white);
        area.SetTextColor(Qt::black);
        area.SetHideSelection(hide);
        area.SetText("MMMMMMMM");
        area.selectAll();
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        QWidget elsewhere;  // takes the activation away from the area's window
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        // The check only means something while the area's window is inactive.
        ASSERT_FALSE(area.isActiveWindow());
        const QRgb highlight =
            QApplication::palette(&area).color(QPalette::Inactive, QPalette::Highlight).rgb();
        // A white highlight could not be told apart from the white background.
        ASSERT_NE(highlight & 0xFFFFFF, 0xFFFFFFu);
        // Converting to RGB32 makes every pixel opaque, so pixel values can be compared with the
        // opaque rgb() of the highlight.
        const QImage image = area.grab().toImage().convertToFormat(QImage::Format_RGB32);
        int highlighted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == highlight) ++highlighted;
        if (hide) {
            EXPECT_EQ(highlighted, 0);
        } else {
            EXPECT_GT(highlighted, 20);
        }
        // Colours set later keep the selection hidden or shown.
        area.SetBackgroundColor(Qt::black);
        area.SetTextColor(Qt::white);
        // When the selection is hidden, the inactive highlight follows the new black background;
        // when it is shown, the highlight stays different from the background.
        const QColor inactive = area.palette().color(QPalette::Inactive, QPalette::Highlight);
        EXPECT_EQ(inactive == QColor(Qt::black), hide);
    }
}

}  // namespace
