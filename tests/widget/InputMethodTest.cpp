// The text area and an input method: what is being composed becomes part of the text
// before the area closes and before a click or the contextual menu acts, and the
// caret's place is reported in the area's coordinates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodQueryEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <vector>

#include "platform/qt/DesktopTextArea.h"
#include "tests/fakes/Compose.h"

namespace {

using platform::DesktopTextArea;

TEST(DesktopTextAreaInputMethod, ClosingCommitsTheCompositionAtTheCaretOnce) {
    DesktopTextArea area;
    area.SetText(QStringLiteral("abcdef"));
    QTextCursor caret = area.textCursor();
    caret.setPosition(3);
    area.setTextCursor(caret);
    std::vector<QString> closedWith;
    area.Closing = [&](DesktopTextArea& a) { closedWith.push_back(a.Text()); };

    area.CommitComposition();  // nothing composed: nothing changes
    EXPECT_EQ(area.Text(), "abcdef");

    Compose(&area, QStringLiteral("にほんご"));
    ASSERT_EQ(area.Composition(), "にほんご");
    ASSERT_EQ(area.Text(), "abcdef");  // a composition is not text yet
    area.RaiseClosing();
    area.RaiseClosing();
    EXPECT_EQ(closedWith, (std::vector<QString>{"abcにほんごdef", "abcにほんごdef"}));
    EXPECT_TRUE(area.Composition().isEmpty());
    EXPECT_EQ(area.textCursor().position(), 7);
}

// "XY" composed at the start of "abc def"; a click or a menu request then lands in
// "def" as it shows, and must find "XY" committed where it stood.
TEST(DesktopTextAreaInputMethod, AClickOrMenuWhileComposingFirstCommitsTheComposition) {
    struct Case {
        const char* what;
        QEvent::Type type;  // a mouse event, or ContextMenu
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int anchor;  // the selection after the event, in "XYabc def"
        int caret;
    };
    const Case cases[] = {
        {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::NoModifier, 6, 6},
        {"shift-left press extends from the caret", QEvent::MouseButtonPress, Qt::LeftButton,
         Qt::ShiftModifier, 2, 6},
        {"double-click selects the word", QEvent::MouseButtonDblClick, Qt::LeftButton,
         Qt::NoModifier, 6, 9},
        // The caret stays after the composition.
        {"right press", QEvent::MouseButtonPress, Qt::RightButton, Qt::NoModifier, 2, 2},
        {"middle press", QEvent::MouseButtonPress, Qt::MiddleButton, Qt::NoModifier, 2, 2},
        {"menu key", QEvent::ContextMenu, Qt::NoButton, Qt::NoModifier, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DesktopTextArea area;
        area.resize(300, 100);
        area.SetText(QStringLiteral("abc def"));
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        Compose(&area, QStringLiteral("XY"));
        ASSERT_EQ(area.Composition(), "XY");

        // Where "de" shows: the text's positions 4 and 5, after the composition.
        QTextCursor at(area.document());
        at.setPosition(4);
        const QRect d = area.cursorRect(at);
        at.setPosition(5);
        const int e = area.cursorRect(at).left();
        ASSERT_GT(e, d.left());
        // In the left half of "d".
        const QPoint inD(d.left() + (e - d.left()) / 4, d.center().y());

        QString textInMenu;
        QString compositionInMenu;
        area.ConstructContextualMenu = [&](DesktopTextArea& a, platform::DesktopMenuItem&, int,
                                           int) {
            textInMenu = a.Text();
            compositionInMenu = a.Composition();
            // The standard menu shows next; close it as soon as it does.
            QTimer::singleShot(0, [] {
                if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
            });
            return false;
        };
        if (c.type == QEvent::ContextMenu) {
            QContextMenuEvent request(QContextMenuEvent::Keyboard, inD,
                                      area.viewport()->mapToGlobal(inD));
            QApplication::sendEvent(area.viewport(), &request);
            EXPECT_EQ(textInMenu, "XYabc def");
            EXPECT_TRUE(compositionInMenu.isEmpty());
        } else {
            QMouseEvent press(c.type, inD, area.viewport()->mapToGlobal(inD), c.button, c.button,
                              c.modifiers);
            QApplication::sendEvent(area.viewport(), &press);
        }

        EXPECT_EQ(area.Text(), "XYabc def");
        EXPECT_TRUE(area.Composition().isEmpty());
        EXPECT_EQ(area.textCursor().anchor(), c.anchor);
        EXPECT_EQ(area.textCursor().position(), c.caret);
    }
}

// Exposes the viewport margins the strip's layout may give the area.
class MarginedTextArea : public DesktopTextArea {
  public:
    using DesktopTextArea::setViewportMargins;
};

// QInputMethodQueryEvent is what Qt's input-method plugins send to the focus widget.
QVariant Ask(QWidget& widget, Qt::InputMethodQuery query) {
    QInputMethodQueryEvent event(query);
    QApplication::sendEvent(&widget, &event);
    return event.value(query);
}

// The same place to within the rounding of a whole-pixel rectangle.
void ExpectSamePlace(const QRectF& reported, const QRect& drawn) {
    EXPECT_NEAR(reported.left(), drawn.left(), 1);
    EXPECT_NEAR(reported.top(), drawn.top(), 1);
    EXPECT_NEAR(reported.bottom(), drawn.bottom(), 1);
}

TEST(DesktopTextAreaInputMethod, CaretAndAnchorRectanglesAreInTheAreasCoordinates) {
    struct Case {
        int frame;      // line width of the area's frame
        int topMargin;  // viewport margin above the text
        int caretLine;  // far down the text scrolls it
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 30, 0}, Case{3, 30, 1}, Case{2, 30, 25}}) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame << ", margin " << c.topMargin
                                        << ", line " << c.caretLine);
        QWidget window;
        MarginedTextArea& area = *new MarginedTextArea;
        area.setParent(&window);
        area.setGeometry(0, 0, 300, 100);
        area.setFrameStyle(c.frame ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
        area.setLineWidth(c.frame);
        QStringList lines;
        for (int i = 0; i < 40; ++i) lines << QStringLiteral("line %1 日本語").arg(i);
        area.SetText(lines.join('\n'));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        area.setViewportMargins(0, c.topMargin, 0, 0);
        const QTextBlock block = area.document()->findBlockByNumber(c.caretLine);
        QTextCursor selection(block);
        selection.setPosition(block.position() + 1);
        selection.setPosition(block.position() + 8, QTextCursor::KeepAnchor);
        area.setTextCursor(selection);
        area.ensureCursorVisible();
        QApplication::processEvents();
        // The fixture did what it says.
        ASSERT_EQ(area.viewport()->pos().y(), c.frame + c.topMargin);

        // Where the caret and the anchor are drawn, seen from the area.
        const QPoint viewport = area.viewport()->pos();
        const QRect caret = area.cursorRect().translated(viewport);
        QTextCursor anchorOnly(area.document());
        anchorOnly.setPosition(block.position() + 1);
        const QRect anchor = area.cursorRect(anchorOnly).translated(viewport);
        ASSERT_TRUE(area.rect().contains(caret.center()));

        ExpectSamePlace(Ask(area, Qt::ImCursorRectangle).toRectF(), caret);
        ExpectSamePlace(Ask(area, Qt::ImAnchorRectangle).toRectF(), anchor);

        // A point in the area's coordinates asks for the place under it (in the block).
        QVariant place;
        ASSERT_TRUE(QMetaObject::invokeMethod(&area, "inputMethodQuery",
                                              Q_RETURN_ARG(QVariant, place),
                                              Q_ARG(Qt::InputMethodQuery, Qt::ImCursorPosition),
                                              Q_ARG(QVariant, QPointF(anchor.center()))));
        EXPECT_EQ(place.toInt(), 1);
    }
}

}  // namespace
