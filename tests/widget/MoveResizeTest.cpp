// Moving and resizing the strip with the mouse, on the offscreen platform (no window
// manager, so the window follows the pointer itself): where a press acts, the cursor
// over the edges, the minimum size, the usable area the whole window keeps inside, and
// a click on the picture against a drag from it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Window1.h"
#include "platform/qt/MoveResize.h"
#include "settings/Preferences.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

using platform::MouseZone;

constexpr Qt::Edges kNone;

class MoveResizeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<Window1>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The same place and size for every case, whatever the last one left stored.
        window->setGeometry(100, 200, 600, window->TitleBarBand() + 38);
        QCoreApplication::processEvents();
        // The pointer off the window: Qt drops a move to where the pointer already is,
        // and the last test may have left it on the very point a case moves to first.
        QTest::mouseMove(Native(), QPoint(-20, -20));
    }

    QWindow* Native() const { return window->windowHandle(); }
    // A point of the window, from its right or bottom edge where negative.
    QPoint At(int x, int y) const {
        return {x < 0 ? window->width() + x : x, y < 0 ? window->height() + y : y};
    }
    QPoint Center(QWidget* control) const {
        return control->mapTo(window.get(), control->rect().center());
    }
    // The mouse at a point of the screen: the window may have moved under it since the
    // press, so the point is given to the native window in its present coordinates.
    QPoint Local(QPoint global) const { return global - Native()->mapToGlobal(QPoint(0, 0)); }
    QPoint Global(QPoint local) const { return Native()->mapToGlobal(local); }
    void Drag(QPoint from, QPoint by) {
        const QPoint start = Global(from);
        QTest::mousePress(Native(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Native(), Local(start + by / 2));
        QTest::mouseMove(Native(), Local(start + by));
        QTest::mouseRelease(Native(), Qt::LeftButton, {}, Local(start + by));
        QCoreApplication::processEvents();
    }

    TempXdgFolders xdg;  // what the window keeps at closing stays here
    std::unique_ptr<Window1> window;
};

TEST_F(MoveResizeTest, EdgesResizeTheBackgroundAndThePictureMoveTheTextTypes) {
    struct Case {
        const char* where;
        QPoint at;
        Qt::Edges edges;
        bool moves;
        Qt::CursorShape cursor;  // ArrowCursor: none of our own
    };
    const int midX = window->width() / 2;
    const int midY = window->height() / 2;
    const Case cases[] = {
        {"top left corner", At(1, 1), Qt::TopEdge | Qt::LeftEdge, false, Qt::SizeFDiagCursor},
        {"top right corner", At(-1, 0), Qt::TopEdge | Qt::RightEdge, false, Qt::SizeBDiagCursor},
        {"bottom left corner", At(0, -1), Qt::BottomEdge | Qt::LeftEdge, false,
         Qt::SizeBDiagCursor},
        {"bottom right corner", At(-1, -1), Qt::BottomEdge | Qt::RightEdge, false,
         Qt::SizeFDiagCursor},
        {"corner reach along the top", At(11, 2), Qt::TopEdge | Qt::LeftEdge, false,
         Qt::SizeFDiagCursor},
        {"corner reach along the right", At(-3, -12), Qt::BottomEdge | Qt::RightEdge, false,
         Qt::SizeFDiagCursor},
        {"top edge over the text", At(midX, 0), Qt::TopEdge, false, Qt::SizeVerCursor},
        {"top edge, last pixel", At(midX, 4), Qt::TopEdge, false, Qt::SizeVerCursor},
        {"bottom edge over the text", At(midX, -1), Qt::BottomEdge, false, Qt::SizeVerCursor},
        {"left edge", At(2, midY), Qt::LeftEdge, false, Qt::SizeHorCursor},
        {"right edge over the text", At(-5, midY), Qt::RightEdge, false, Qt::SizeHorCursor},
        {"background left of the picture", At(6, midY), kNone, true, Qt::ArrowCursor},
        {"background below the picture", At(20, -7), kNone, true, Qt::ArrowCursor},
        {"picture", Center(window->Canvas1()), kNone, true, Qt::ArrowCursor},
        {"text just inside the top edge", At(midX, 5), kNone, false, Qt::ArrowCursor},
        {"text", At(midX, midY), kNone, false, Qt::ArrowCursor},
        {"text just inside the right edge", At(-6, midY), kNone, false, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(window->Mouse().ZoneAt(c.at), (MouseZone{c.edges, c.moves}));
        QTest::mouseMove(Native(), c.at);
        const QCursor* shown = QGuiApplication::overrideCursor();
        EXPECT_EQ(shown ? shown->shape() : Qt::ArrowCursor, c.cursor);
    }
    // Leaving the window takes the resize cursor back.
    QTest::mouseMove(Native(), At(1, 1));  // (QTest reads (0, 0) as "the middle")
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(Native(), &leave);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A window that cannot be resized has no edges: there is background, or text.
    window->SetResizeable(false);
    EXPECT_EQ(window->Mouse().ZoneAt(At(2, midY)), (MouseZone{kNone, true}));
    EXPECT_EQ(window->Mouse().ZoneAt(At(midX, 0)), (MouseZone{kNone, false}));
}

// A screen of 1280 x 800 with its usable area from the top: what a window keeps to.
const QRect kArea = platform::KeptArea(QRect(0, 0, 1280, 800));
// An area that holds the window in nowhere.
const QRect kAnywhere(-100000, -100000, 200000, 200000);

TEST(ResizedGeometry, DraggedEdgesFollowWithinTheSizeLimitsAndTheAreaAndTheOthersStay) {
    struct Case {
        const char* what;
        Qt::Edges edges;
        QPoint moved;
        QRect area;
        QRect expected;
    };
    const QRect start(100, 200, 600, 38);
    const QSize minimum(200, 38);
    const QSize maximum(32000, 32000);
    const Case cases[] = {
        {"right wider", Qt::RightEdge, {50, 9}, kAnywhere, {100, 200, 650, 38}},
        {"right narrower, to the minimum",
         Qt::RightEdge,
         {-500, 0},
         kAnywhere,
         {100, 200, 200, 38}},
        {"right, to the maximum", Qt::RightEdge, {40000, 0}, kAnywhere, {100, 200, 32000, 38}},
        {"left wider", Qt::LeftEdge, {-30, 0}, kAnywhere, {70, 200, 630, 38}},
        {"left past the minimum keeps the right edge",
         Qt::LeftEdge,
         {550, 0},
         kAnywhere,
         {500, 200, 200, 38}},
        {"top taller", Qt::TopEdge, {0, -20}, kAnywhere, {100, 180, 600, 58}},
        {"top lower than the minimum keeps the bottom",
         Qt::TopEdge,
         {0, 20},
         kAnywhere,
         {100, 200, 600, 38}},
        {"bottom taller", Qt::BottomEdge, {7, 12}, kAnywhere, {100, 200, 600, 50}},
        {"top left corner", Qt::TopEdge | Qt::LeftEdge, {-10, -10}, kAnywhere, {90, 190, 610, 48}},
        {"bottom right corner past the minimum",
         Qt::BottomEdge | Qt::RightEdge,
         {-1000, -1000},
         kAnywhere,
         {100, 200, 200, 38}},
        // The area stops each dragged edge at its own; the others stay.
        {"top above the screen stops at its top",
         Qt::TopEdge,
         {0, -300},
         kArea,
         {100, 0, 600, 238}},
        {"top just reaching the top", Qt::TopEdge, {0, -200}, kArea, {100, 0, 600, 238}},
        {"left past the screen stops at the margin",
         Qt::LeftEdge,
         {-200, 0},
         kArea,
         {2, 200, 698, 38}},
        {"right past the screen", Qt::RightEdge, {1000, 0}, kArea, {100, 200, 1180, 38}},
        {"bottom past the screen", Qt::BottomEdge, {0, 1000}, kArea, {100, 200, 600, 600}},
        {"top left corner past both",
         Qt::TopEdge | Qt::LeftEdge,
         {-500, -500},
         kArea,
         {2, 0, 698, 238}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::ResizedGeometry(start, c.edges, c.moved, minimum, maximum, c.area),
                  c.expected);
    }
}

TEST(MovedGeometry, FollowsThePointerAndStaysWholeInTheArea) {
    struct Case {
        const char* what;
        QRect start;
        QPoint moved;
        QRect expected;
    };
    const QRect strip(100, 200, 600, 68);
    const Case cases[] = {
        {"inside", strip, {50, -100}, {150, 100, 600, 68}},
        {"onto the top edge", strip, {0, -200}, {100, 0, 600, 68}},
        {"above the top", strip, {30, -300}, {130, 0, 600, 68}},
        {"left of the margin", strip, {-150, 10}, {2, 210, 600, 68}},
        {"past the top left corner", strip, {-300, -300}, {2, 0, 600, 68}},
        {"past the right edge", strip, {700, 0}, {680, 200, 600, 68}},
        {"below the bottom", strip, {0, 700}, {100, 732, 600, 68}},
        {"larger than the area: its top left corner on the area's",
         {0, 0, 1500, 900},
         {40, -40},
         {2, 0, 1500, 900}},
        {"reaching out before the move: brought in",
         {100, -30, 600, 68},
         {5, 0},
         {105, 0, 600, 68}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::MovedGeometry(c.start, c.moved, kArea), c.expected);
    }
}

TEST(KeepingScreen, IsTheOneThatHoldsMostOfTheWindowUnlessItFollowsThePointer) {
    // Screen A at the left, the narrower B at its right, its top level with A's.
    const QRect a(0, 0, 1280, 800);
    const QRect b(1280, 0, 1024, 768);
    const QList<QRect> sideBySide = {a, b};
    const QRect onA(600, 270, 600, 68);
    const QPoint pointerOnA(300, 400);
    const QPoint pointerOnB(2000, 400);
    const QPoint pointerOnNone(2000, 790);  // below B, beside A
    const Qt::Edges right = Qt::RightEdge;
    const Qt::Edges left = Qt::LeftEdge;
    struct Case {
        const char* what;
        platform::GestureEnd end;
        QList<QRect> screens;
        std::optional<qsizetype> expected;
    };
    const Case cases[] = {
        // Where the window manager left the window decides, the pointer does not.
        {"moved mostly onto A, the pointer flicked onto B",
         {kNone, true, onA, {750, 270, 600, 68}, pointerOnB},
         sideBySide,
         0},
        {"moved mostly onto B, the pointer flicked back onto A",
         {kNone, true, onA, {1050, 270, 600, 68}, pointerOnA},
         sideBySide,
         1},
        {"moved to lie half on each: the first",
         {kNone, true, onA, {980, 0, 600, 68}, pointerOnB},
         sideBySide,
         0},
        {"moved onto no screen: the one under the pointer",
         {kNone, true, onA, {1400, 780, 600, 68}, pointerOnB},
         sideBySide,
         1},
        {"moved onto no screen, the pointer on none either",
         {kNone, true, onA, {1400, 780, 600, 68}, pointerOnNone},
         sideBySide,
         std::nullopt},
        {"moved with no screen at all", {kNone, true, onA, onA, pointerOnA}, {}, std::nullopt},
        // Screens one above the other.
        {"moved mostly onto the lower screen, the pointer flicked onto the upper",
         {kNone, true, onA, {600, 780, 600, 68}, {300, 100}},
         {a, QRect(0, 800, 1280, 800)},
         1},
        // A resize keeps the screen the window was on at the press.
        {"right edge dragged mostly onto B, the pointer on B",
         {right, true, onA, {600, 270, 1200, 68}, pointerOnB},
         sideBySide,
         0},
        {"right edge dragged onto B, by the pointer here",
         {right, false, onA, {600, 270, 1200, 68}, pointerOnB},
         sideBySide,
         0},
        {"left edge of a window on B dragged onto A",
         {left, true, {1500, 270, 600, 68}, {900, 270, 1200, 68}, pointerOnA},
         sideBySide,
         1},
        {"resized from a place on no screen: the one under the pointer",
         {right, false, {1400, 780, 600, 68}, {1400, 780, 600, 68}, pointerOnA},
         sideBySide,
         0},
        // A window that follows the pointer is kept on the screen under the pointer.
        {"followed the pointer onto B", {kNone, false, onA, onA, pointerOnB}, sideBySide, 1},
        {"followed the pointer, left on A",
         {kNone, false, onA, {1270, 270, 600, 68}, pointerOnA},
         sideBySide,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::KeepingScreen(c.end, c.screens), c.expected);
    }
}

TEST_F(MoveResizeTest, DragsMoveOrResizeTheWindowAndAPressOnThePictureClosesOnlyAsAClick) {
    struct Case {
        const char* what;
        QPoint from;  // negative: from the right or bottom
        QPoint by;
        QPoint moved;  // of the window's top left corner
        QSize grown;   // of its size
        bool closes;
    };
    const int midY = window->height() / 2;
    const int minimumShrink = 200 - 600;
    // The window (band included) starts at (100, 200) and keeps inside the usable area.
    const QRect usable = window->screen()->availableGeometry();
    const QPoint toTheTop(0, usable.top() - 200);
    const Case cases[] = {
        {"drag on the background", {6, midY}, {-60, 45}, {-60, 45}, {0, 0}, false},
        {"drag from the picture", Center(window->Canvas1()), {70, -20}, {70, -20}, {0, 0}, false},
        {"small slip on the picture is a click",
         Center(window->Canvas1()),
         {1, 1},
         {0, 0},
         {0, 0},
         true},
        {"right edge wider", {-2, midY}, {90, 3}, {0, 0}, {90, 0}, false},
        {"left edge past the minimum",
         {1, midY},
         {700, 0},
         {-minimumShrink, 0},
         {minimumShrink, 0},
         false},
        {"bottom right corner", {-1, -1}, {-40, 25}, {0, 0}, {-40, 25}, false},
        {"drag over the text selects, moves nothing", {300, midY}, {40, 0}, {0, 0}, {0, 0}, false},
        {"drag above the screen stops with the band at its top",
         {6, midY},
         {25, -400},
         toTheTop + QPoint(25, 0),
         {0, 0},
         false},
        {"drag past the left edge stops at the margin",
         {6, midY},
         {-300, 0},
         {usable.left() + 2 - 100, 0},
         {0, 0},
         false},
        {"drag past the right and bottom edges",
         {6, midY},
         {2000, 2000},
         {usable.right() + 1 - 600 - 100, usable.bottom() + 1 - window->height() - 200},
         {0, 0},
         false},
        {"top edge dragged above the screen stops there, the bottom stays",
         {300, 2},
         {0, -400},
         toTheTop,
         {0, -toTheTop.y()},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        int closings = 0;
        QObject::connect(window.get(), &platform::QtWindow::Closed, [&] { ++closings; });
        const QRect before = window->geometry();
        const std::vector<int64_t> contentBefore = {window->Left(), window->Top(), window->Width(),
                                                    window->Height()};
        Drag(At(c.from.x(), c.from.y()), c.by);
        EXPECT_EQ(closings, c.closes ? 1 : 0);
        if (c.closes) continue;
        EXPECT_EQ(window->geometry().topLeft() - before.topLeft(), c.moved);
        EXPECT_EQ(window->geometry().size() - before.size(), c.grown);
        // Closing keeps the rectangle the window was left with.
        window->close();
        EXPECT_EQ(Preferences::pWindowLTWH,
                  (std::vector<int64_t>{
                      contentBefore[0] + c.moved.x(), contentBefore[1] + c.moved.y(),
                      contentBefore[2] + c.grown.width(), contentBefore[3] + c.grown.height()}));
    }
}

}  // namespace
