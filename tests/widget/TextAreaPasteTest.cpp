// Pasting and dropping into the strip's text: every way in takes plain text only, with
// one line end for each CR, LF or CR LF, and data that holds no plain text (an empty
// clipboard has no formats at all) changes nothing and ends nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTextCursor>
#include <QUrl>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "app/Window1.h"
#include "platform/qt/Menus.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

// What the clipboard or a drag holds.
using MakeData = std::function<std::unique_ptr<QMimeData>()>;

std::unique_ptr<QMimeData> PlainText(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Data offered in the given forms only, each with its bytes.
MakeData InForms(std::vector<std::pair<QString, QByteArray>> forms) {
    return [forms] {
        auto data = std::make_unique<QMimeData>();
        for (const auto& [format, bytes] : forms) data->setData(format, bytes);
        return data;
    };
}

class TextAreaPaste : public ::testing::Test {
  protected:
    void SetUp() override { Open(); }
    void TearDown() override { window.reset(); }

    // A new strip holding "typed text" with "text" selected, the caret at its end.
    void Open() {
        window = std::make_unique<Window1>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Area().SetText(kTyped);
        QTextCursor cursor = Area().textCursor();
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        Area().setTextCursor(cursor);
    }

    platform::DesktopTextArea& Area() { return *window->TextArea1(); }

    // The keys and the Edit menu paste what the clipboard holds.
    static void ToClipboard(const MakeData& make) {
        QApplication::clipboard()->setMimeData(make().release());
    }
    void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(&Area(), key, modifiers);
        QApplication::processEvents();
    }

    // A drag brought over the start of the text and let go there, as from another
    // program; whether the area took the drag when it entered.
    bool DropAtStart(const MakeData& make) {
        const std::unique_ptr<QMimeData> data = make();
        QTextCursor start(Area().document());
        const QPoint at = Area().cursorRect(start).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Area().viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Area().viewport(), &drop);
        QApplication::processEvents();
        return enter.isAccepted();
    }

    // The text and selection are as Open left them.
    void ExpectUntouched() {
        EXPECT_EQ(Area().Text(), kTyped);
        EXPECT_EQ(Area().SelectedText(), "text");
    }

    static inline const QString kTyped = QStringLiteral("typed text");
    TempXdgFolders xdg;
    std::unique_ptr<Window1> window;
};

struct Shape {
    const char* name;
    MakeData make;
    QString inserted;  // the text that comes in; empty: nothing may change
};

std::vector<Shape> Shapes() {
    // About 3.4 MB as UTF-8, in 100 000 lines.
    const QString large =
        QStringLiteral("0123456789 \u3042\u3044\u3046\u3048\u304A abcdefghij\r\n").repeated(100000);
    return {
        {"no formats at all", [] { return std::make_unique<QMimeData>(); }, {}},
        {"an image only",
         [] {
             auto data = std::make_unique<QMimeData>();
             QImage image(8, 8, QImage::Format_RGB32);
             image.fill(Qt::red);
             data->setImageData(image);
             return data;
         },
         {}},
        {"URLs only",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setUrls({QUrl(QStringLiteral("file:///tmp/a.txt")),
                            QUrl(QStringLiteral("https://example.org/"))});
             return data;
         },
         {}},
        {"HTML only",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setHtml(QStringLiteral("<p><b>bold</b> words</p>"));
             return data;
         },
         {}},
        {"markdown only",
         [] {
             auto data = std::make_unique<QMimeData>();
             data->setData(QStringLiteral("text/markdown"), "**bold** words");
             return data;
         },
         {}},
        {"empty plain text", [] { return PlainText({}); }, {}},
        // What GTK programs and xclip offer: only the form that names its charset.
        {"plain text with its charset named only",
         InForms({{"text/plain;charset=utf-8", "\xE6\x97\xA5\xE6\x9C\xAC\r\nwords"}}),
         QStringLiteral("\u65E5\u672C\nwords")},
        {"the charset named in capitals, after a space",
         InForms({{"text/plain; charset=UTF-8", "capitals"}}), QStringLiteral("capitals")},
        {"an empty charset form beside bare plain text",
         InForms({{"text/plain;charset=utf-8", ""}, {"text/plain", "bare"}}),
         QStringLiteral("bare")},
        {"plain text in another charset only",
         InForms({{"text/plain;charset=utf-16", QByteArray("w\0o\0r\0d\0", 8)}}),
         {}},
        {"plain text beside HTML",
         [] {
             auto data = PlainText(QStringLiteral("plain"));
             data->setHtml(QStringLiteral("<i>rich</i>"));
             return data;
         },
         QStringLiteral("plain")},
        {"CR, LF and CR LF line ends",
         [] { return PlainText(QStringLiteral("one\r\ntwo\rthree\nfour\r\r\n")); },
         QStringLiteral("one\ntwo\nthree\nfour\n\n")},
        {"a large text with CR LF line ends", [large] { return PlainText(large); },
         QString(large).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))},
    };
}

// Ctrl+V replaces the selection with the plain text and leaves the caret after it;
// a drop puts it where the drag was let go. Without plain text neither changes
// anything, and the area refuses the drag.
TEST_F(TextAreaPaste, EveryShapeOfDataGivesItsPlainTextOrNothing) {
    for (const Shape& shape : Shapes()) {
        SCOPED_TRACE(shape.name);
        Open();
        ToClipboard(shape.make);
        Keys(Qt::Key_V, Qt::ControlModifier);
        if (shape.inserted.isEmpty()) {
            ExpectUntouched();
        } else {
            EXPECT_TRUE(Area().Text() == "typed " + shape.inserted) << "after Ctrl+V";
            EXPECT_EQ(Area().textCursor().position(), Area().Text().size());
            EXPECT_FALSE(Area().textCursor().hasSelection());
        }

        Open();
        const bool taken = DropAtStart(shape.make);
        EXPECT_EQ(taken, !shape.inserted.isEmpty());
        if (shape.inserted.isEmpty()) {
            ExpectUntouched();
        } else {
            EXPECT_TRUE(Area().Text() == shape.inserted + kTyped) << "after the drop";
        }
    }
}

// Each way in: with nothing on the clipboard it leaves the text alone and the strip
// open; with text it pastes it as one step of undo.
TEST_F(TextAreaPaste, EveryWayInSurvivesAnEmptyClipboardAndPastesText) {
    struct Way {
        const char* name;
        std::function<void()> paste;
    };
    const Way ways[] = {
        {"Ctrl+V", [this] { Keys(Qt::Key_V, Qt::ControlModifier); }},
        {"Shift+Insert", [this] { Keys(Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the Edit menu's Paste", [this] { platform::qt::PrepareAndChoose(*window->EditPaste()); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Open();
        ToClipboard([] { return std::make_unique<QMimeData>(); });
        way.paste();
        ExpectUntouched();
        EXPECT_TRUE(window->isVisible());

        ToClipboard([] { return PlainText(QStringLiteral("a\r\nb")); });
        way.paste();
        EXPECT_EQ(Area().Text(), "typed a\nb");
        Area().undo();
        EXPECT_EQ(Area().Text(), kTyped);
    }
}

}  // namespace
