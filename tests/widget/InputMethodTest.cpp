// The text area and an input method: what is being composed becomes part of the text
// before the area closes, before a click or the contextual menu acts and when the area
// loses the keyboard, once; the caret's place is reported in the area's coordinates.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <functional>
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

// "にほんご" composed in "abc|def", in a window of its own that has the keyboard.
struct ComposingWindow {
    QWidget window;
    DesktopTextArea& area = *new DesktopTextArea(&window);
    QLineEdit& field = *new QLineEdit(&window);  // another place for the keyboard

    ComposingWindow() {
        window.resize(400, 200);
        field.move(0, 150);
        area.resize(400, 100);
        area.SetText(QStringLiteral("abcdef"));
        QTextCursor caret = area.textCursor();
        caret.setPosition(3);
        area.setTextCursor(caret);
    }
    // Fails the test when the area does not get the keyboard or the composition.
    void Compose() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        area.setFocus();
        ASSERT_TRUE(area.hasFocus());
        ::Compose(&area, QStringLiteral("にほんご"));
        ASSERT_EQ(area.Composition(), "にほんご");
    }
    void ExpectCommittedOnce() {
        EXPECT_EQ(area.Text(), "abcにほんごdef");
        EXPECT_TRUE(area.Composition().isEmpty());
        EXPECT_EQ(area.textCursor().position(), 7);
    }
};

// An input method's commit of text, as fcitx5 sends it.
void CommitFromInputMethod(QWidget& widget, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&widget, &commit);
}

// The keyboard going elsewhere while composing, by each way it goes and in both orders
// of focus-out and deactivation, commits the composition where it stands, once.
TEST(DesktopTextAreaInputMethod, LosingTheKeyboardCommitsTheCompositionOnce) {
    const auto focusOut = [](ComposingWindow& w) {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(&w.area, &out);
    };
    const auto deactivate = [](ComposingWindow& w) {
        QEvent deactivation(QEvent::WindowDeactivate);
        QApplication::sendEvent(&w.area, &deactivation);
    };
    struct Case {
        const char* what;
        std::function<void(ComposingWindow&)> leave;
    };
    const Case cases[] = {
        {"focus-out", focusOut},
        {"window deactivated", deactivate},
        {"focus-out, then window deactivated",
         [&](ComposingWindow& w) {
             focusOut(w);
             deactivate(w);
         }},
        {"window deactivated, then focus-out",
         [&](ComposingWindow& w) {
             deactivate(w);
             focusOut(w);
         }},
        {"another window activated",
         [](ComposingWindow& w) {
             QWidget other;
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             EXPECT_FALSE(w.window.isActiveWindow());
         }},
        {"another field of the window takes the keyboard",
         [](ComposingWindow& w) {
             w.field.setFocus();
             EXPECT_TRUE(w.field.hasFocus());
         }},
        {"a popup opens",
         [](ComposingWindow& w) {
             QMenu menu(&w.window);
             menu.addAction(QStringLiteral("item"));
             menu.popup(w.area.mapToGlobal(QPoint(10, 10)));
             EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget(); }));
             menu.close();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComposingWindow w;
        ASSERT_NO_FATAL_FAILURE(w.Compose());
        c.leave(w);
        w.ExpectCommittedOnce();
    }
}

// fcitx5 commits the composition itself once its input context has lost the focus,
// after the area committed it on leaving; that commit is not added a second time. A
// commit of the same text that comes after anything else composed is typed text.
TEST(DesktopTextAreaInputMethod, TheInputMethodsOwnCommitAfterLeavingIsNotAddedAgain) {
    struct Case {
        const char* what;
        bool composedMeanwhile;  // "か" composed and dropped before the commit comes
        const char* text;
    };
    const Case cases[] = {
        {"its commit of what was composed", false, "abcにほんごdef"},
        {"the same text typed again", true, "abcにほんごにほんごdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComposingWindow w;
        ASSERT_NO_FATAL_FAILURE(w.Compose());
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        w.ExpectCommittedOnce();
        if (c.composedMeanwhile) {
            Compose(&w.area, QStringLiteral("か"));
            Compose(&w.area, QString());
        }
        CommitFromInputMethod(w.area, QStringLiteral("にほんご"));
        EXPECT_EQ(w.area.Text(), c.text);
        // Only the first commit after leaving can be the input method's own.
        CommitFromInputMethod(w.area, QStringLiteral("にほんご"));
        EXPECT_EQ(w.area.Text(),
                  QString(c.text).replace(QStringLiteral("def"), QStringLiteral("にほんごdef")));
    }
}

// An input method may drop the composition (an empty preedit) as another window takes
// the keyboard, before the area has heard that its window lost it. With the keyboard
// elsewhere the drop is that leaving; with the keyboard still here it is the user's
// (Escape) and stays a drop.
TEST(DesktopTextAreaInputMethod, ADropOfTheCompositionWhenTheKeyboardIsElsewhereCommitsIt) {
    struct Case {
        const char* what;
        bool elsewhere;
        const char* text;
    };
    const Case cases[] = {
        {"keyboard elsewhere", true, "abcにほんごdef"},
        {"keyboard still here", false, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ComposingWindow w;
        ASSERT_NO_FATAL_FAILURE(w.Compose());
        w.area.KeyboardElsewhere = [&](const DesktopTextArea&) { return c.elsewhere; };
        Compose(&w.area, QString());
        EXPECT_EQ(w.area.Text(), c.text);
        EXPECT_TRUE(w.area.Composition().isEmpty());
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
