// The strip's text view as a user sees it: after every kind of edit, at every size and
// with every font of the settings menu, the line with the caret lies wholly in the
// visible text and shows its characters; lines are one and a half apart; every line
// break is a paragraph break.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Window1.h"
#include "platform/MenuItem.h"
#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/QtFonts.h"
#include "tests/fakes/FileText.h"
#include "tests/fakes/TempXdgFolders.h"

namespace {

namespace fs = std::filesystem;

// The settings menu's sizes and fonts (tags 0 to 3).
constexpr int kMenuSizes[] = {14, 16, 18, 20, 22, 24};
constexpr int kMenuFontTags[] = {0, 1, 2, 3};

class StripTextView : public ::testing::Test {
  protected:
    void TearDown() override {
        window.reset();
        platform::SpecialFolder::SetExecutableFileForTesting(SORVANE_BUNDLE_EXECUTABLE);
    }

    fs::path AutoSaveFile() const { return xdg.cache / "com.velmora.sorvane" / "AutoSave.txt"; }

    void Open() {
        window = std::make_unique<Window1>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    platform::DesktopTextArea& Area() { return *window->TextArea1(); }

    // A settings-menu choice, as the menu hands it to the window.
    void Choose(int64_t tag) {
        platform::DesktopMenuItem item("item", tag);
        window->TextArea1_ContextualMenuItemSelected(Area(), &item);
        QApplication::processEvents();
    }
    void Type(const QString& text) {
        QTest::keyClicks(&Area(), text);
        QApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&Area(), key, modifiers);
        QApplication::processEvents();
    }
    // Types the lines with a Return between each two.
    void TypeLines(const QStringList& lines) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) Key(Qt::Key_Return);
            Type(lines[i]);
        }
    }

    // The caret's line in viewport coordinates, as wide as the viewport.
    QRect CaretLine() {
        const QRect caret = Area().cursorRect();
        return QRect(0, caret.top(), Area().viewport()->width(), caret.height());
    }

    // Fails when the caret's line is not wholly inside the visible viewport and the
    // window, or when a line with characters shows none of them.
    void ExpectCaretLineInSight(const std::string& what) {
        SCOPED_TRACE(what);
        QApplication::processEvents();
        const QRect line = CaretLine();
        const QRect viewport = Area().viewport()->rect();
        EXPECT_TRUE(viewport.contains(line)) << "caret line " << line.top() << ".." << line.bottom()
                                             << " outside the viewport 0.." << viewport.bottom();
        const QRect inWindow(Area().viewport()->mapTo(window.get(), line.topLeft()), line.size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << "caret line outside the window";
        if (Area().textCursor().block().text().trimmed().isEmpty()) return;
        const QImage shown =
            Area().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int dark = 0;
        for (int y = std::max(line.top(), 0); y <= std::min(line.bottom(), shown.height() - 1); ++y)
            for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 96;
        EXPECT_GT(dark, 20) << "no text drawn on the caret's line";
    }

    TempXdgFolders xdg;
    std::unique_ptr<Window1> window;
};

TEST_F(StripTextView, TheCaretLineStaysInSightAfterEveryEditAtEverySizeAndFont) {
    const QString sentence = QStringLiteral(
        "The quick brown fox jumps over the lazy dog and keeps running along the strip "
        "until the line wraps twice over 0123456789 abcdefghij");
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    WriteText(AutoSaveFile(), "saved first line\nsaved second line");
    const Edit edits[] = {
        {"type, Return, x, two BackSpaces",
         [&] {
             TypeLines({"abc def", "x"});
             Key(Qt::Key_Backspace);
             Key(Qt::Key_Backspace);
         }},
        {"three lines, the last two deleted",
         [&] {
             TypeLines({"one", "two", "three"});
             Key(Qt::Key_Up, Qt::ShiftModifier);
             Key(Qt::Key_Home, Qt::ShiftModifier);
             Key(Qt::Key_Up, Qt::ShiftModifier);
             Key(Qt::Key_End, Qt::ShiftModifier);
             Key(Qt::Key_Backspace);
         }},
        {"undo and redo of a second line",
         [&] {
             TypeLines({"first", "second"});
             Area().undo();
             ExpectCaretLineInSight("after undo");
             Area().redo();
         }},
        {"select all and retype",
         [&] {
             TypeLines({"line one", "line two"});
             Key(Qt::Key_A, Qt::ControlModifier);
             Type("new");
         }},
        {"autosave loaded, then undone",
         [&] {
             Type("typed");
             Choose(101);
             ExpectCaretLineInSight("after loading");
             Area().undo();
         }},
        {"wrapped sentence converted to full width and back",
         [&] {
             Type(sentence);
             Key(Qt::Key_A, Qt::ControlModifier);
             Choose(5);
             ExpectCaretLineInSight("full width");
             Key(Qt::Key_A, Qt::ControlModifier);
             Choose(6);
         }},
        {"wrapped sentence shortened",
         [&] {
             Type(sentence);
             for (int i = 0; i < 100; ++i) Key(Qt::Key_Backspace);
         }},
        {"size changed to the largest and the smallest in a strip two small lines high",
         [&] {
             window->SetHeight(60);
             TypeLines({"abc", "def"});
             Choose(24);
             ExpectCaretLineInSight("at 24");
             Choose(14);
         }},
        {"window narrowed, widened, made taller and back",
         [&] {
             Type(sentence);
             window->SetWidth(250);
             ExpectCaretLineInSight("narrow");
             window->SetWidth(1000);
             ExpectCaretLineInSight("wide");
             window->SetHeight(90);
             ExpectCaretLineInSight("tall");
             window->SetHeight(38);
         }},
    };
    Open();
    for (int fontTag : kMenuFontTags) {
        for (int size : kMenuSizes) {
            for (const Edit& edit : edits) {
                const std::string where = std::string(edit.name) + ", font " +
                                          std::to_string(fontTag) + ", size " +
                                          std::to_string(size);
                Area().SetText(QString());
                window->SetWidth(600);
                window->SetHeight(38);
                Choose(fontTag);
                Choose(size);
                SCOPED_TRACE(where);
                edit.run();
                ExpectCaretLineInSight(where);
                if (HasFailure()) return;  // one broken case tells enough
            }
        }
    }
}

TEST_F(StripTextView, ShiftReturnBreaksTheLineAsAParagraphThatIsSavedAsLineFeed) {
    Open();
    Type("first");
    Key(Qt::Key_Return, Qt::ShiftModifier);
    Type("second");
    EXPECT_EQ(Area().document()->blockCount(), 2);
    EXPECT_FALSE(Area().document()->toRawText().contains(QChar::LineSeparator));
    window->close();
    EXPECT_EQ(ReadTextIfExists(AutoSaveFile()), "first\nsecond");
}

// How many pixels of image are dark: the ink a face puts down.
int DarkPixels(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int dark = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) dark += qGray(rgb.pixel(x, y)) < 128;
    return dark;
}

TEST_F(StripTextView, EachMenuFontShowsInItsOwnInstalledFaceUnderItsOwnName) {
    struct Case {
        int tag;
        const char* postScriptName;
        QString family;
        QString style;
    };
    const Case cases[] = {
        {0, "HiraginoSans-W3", QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Regular")},
        {1, "HiraMinProN-W3", QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Regular")},
        {2, "YuGo-Medium", QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Medium")},
        {3, "YuMin-Medium", QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Medium")},
    };
    Open();
    Choose(24);
    Area().insertPlainText(QStringLiteral("永あア字"));
    Area().setCursorWidth(0);  // only the characters differ between the pictures
    std::vector<QImage> drawn;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postScriptName);
        Choose(c.tag);
        EXPECT_EQ(Area().FontName(), c.postScriptName);
        const QFontInfo shown(Area().font());
        EXPECT_EQ(shown.family().toStdString(), c.family.toStdString());
        EXPECT_EQ(shown.styleName().toStdString(), c.style.toStdString());
        drawn.push_back(Area().viewport()->grab().toImage());
    }

    // The four side by side, the text's end of each, to look at.
    const int width = std::min(160, int(drawn[0].width()));
    QImage sideBySide(width * 4, drawn[0].height(), QImage::Format_RGB32);
    sideBySide.fill(Qt::white);
    QPainter painter(&sideBySide);
    for (int i = 0; i < 4; ++i)
        painter.drawImage(QPoint(i * width, 0), drawn[i], QRect(0, 0, width, drawn[i].height()));
    painter.end();
    fs::create_directories(SORVANE_WIDGET_ARTIFACTS);
    sideBySide.save(QString::fromStdString(
        (fs::path(SORVANE_WIDGET_ARTIFACTS) / "menu-fonts-side-by-side.png").string()));

    // What the user sees changes with every choice.
    for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_TRUE(drawn[i] != drawn[j])
                << cases[i].postScriptName << " draws as " << cases[j].postScriptName;
    // A Medium face is the heavier one of its family.
    EXPECT_GT(DarkPixels(drawn[2]), DarkPixels(drawn[0]) * 21 / 20) << "Gothic Medium vs W3";
    EXPECT_GT(DarkPixels(drawn[3]), DarkPixels(drawn[1]) * 21 / 20) << "Mincho Medium vs W3";
}

// The top of each block's first line, in viewport coordinates.
std::vector<int> LineTops(const platform::DesktopTextArea& area) {
    std::vector<int> tops;
    for (QTextBlock block = area.document()->begin(); block.isValid(); block = block.next())
        tops.push_back(area.cursorRect(QTextCursor(block)).top());
    return tops;
}

TEST_F(StripTextView, ATallerStripShowsMoreLinesOneAndAHalfApart) {
    Open();
    window->SetHeight(200);
    Choose(16);
    TypeLines({"one", "two", "three", "four"});
    platform::DesktopTextArea& area = Area();
    const QFontMetricsF metrics(area.font());
    const qreal natural = metrics.ascent() + metrics.descent();
    const std::vector<int> tops = LineTops(area);
    ASSERT_EQ(tops.size(), 4u);
    for (size_t i = 1; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[i - 1], 1.5 * natural, 2.0) << "line " << i;

    // All four lines show, each with its characters, and the half line between two of
    // them is blank.
    const QImage shown = area.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto darkIn = [&](qreal top, qreal bottom) {
        int dark = 0;
        for (int y = int(std::ceil(top)); y < int(bottom) && y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 96;
        return dark;
    };
    for (size_t i = 0; i < tops.size(); ++i) {
        EXPECT_GT(darkIn(tops[i], tops[i] + natural), 20) << "line " << i;
        if (i > 0) {
            EXPECT_EQ(darkIn(tops[i - 1] + natural + 1, tops[i] - 1), 0) << "gap " << i;
        }
    }
}

// Lines removed at the end give their room back to the lines before them: the view
// never stays scrolled past what it needs to show the last line.
TEST_F(StripTextView, RemovingTheLastLineBringsBackTheLineBefore) {
    Open();
    Choose(16);
    platform::DesktopTextArea& area = Area();
    struct Case {
        const char* what;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"a line typed and deleted", [&] {
             Key(Qt::Key_Return);
             Type("x");
             Key(Qt::Key_Backspace);
             Key(Qt::Key_Backspace);
         }},
        {"a line typed and undone", [&] {
             Key(Qt::Key_Return);
             Type("x");
             Key(Qt::Key_Z, Qt::ControlModifier);
             Key(Qt::Key_Z, Qt::ControlModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        area.SetText(QString());
        TypeLines({"abc def", "ghi jkl"});
        c.edit();
        ASSERT_EQ(area.document()->blockCount(), 2);
        const qreal line = area.document()->begin().layout()->lineAt(0).height();
        const std::vector<int> tops = LineTops(area);
        EXPECT_GE(tops[0], 0) << "the first line is scrolled away";
        EXPECT_LE(tops[1] + line, area.viewport()->height());
        ExpectCaretLineInSight(c.what);
    }
}

// Sizes are the strip's points, one to a logical pixel as in its geometry, whatever
// dpi the screen reports (Qt's points would make 16 points 21 pixels at 96 dpi).
TEST_F(StripTextView, EveryMenuSizeIsThatManyPixelsAndFitsTheDefaultStripOneAndAHalfApart) {
    Open();
    platform::DesktopTextArea& area = Area();
    for (int size : kMenuSizes) {
        SCOPED_TRACE("size " + std::to_string(size));
        Choose(size);
        area.SetText(QString());
        TypeLines({"one", "two"});
        EXPECT_EQ(area.FontSize(), size);
        EXPECT_EQ(QFontInfo(area.font()).pixelSize(), size);
        // The marks are drawn in a font as large as the text.
        EXPECT_EQ(QFontInfo(platform::ToQFont(area.layoutManager()->font())).pixelSize(), size);

        // In the strip's own text area the lines get the whole one and a half.
        const qreal line = area.document()->begin().layout()->lineAt(0).height();
        const std::vector<int> tops = LineTops(area);
        ASSERT_EQ(tops.size(), 2u);
        EXPECT_NEAR(tops[1] - tops[0], 1.5 * line, 1.0);
        // At the default size both lines are in sight.
        if (size == 16) {
            EXPECT_GE(tops[0], 0);
            EXPECT_LE(tops[1] + line, area.viewport()->height());
        }
    }
}

TEST(StripTextLayout, AViewLowerThanALineNeverScrollsPastTheLastLine) {
    platform::DesktopTextArea area;
    QFont large = area.font();
    large.setPixelSize(40);
    area.setFont(large);
    area.resize(300, 30);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QTest::keyClicks(&area, "abc def");
    QTest::keyClick(&area, Qt::Key_Return);
    QTest::keyClicks(&area, "x");
    QTest::keyClick(&area, Qt::Key_Backspace);
    QTest::keyClick(&area, Qt::Key_Backspace);
    QApplication::processEvents();
    ASSERT_EQ(area.Text(), QStringLiteral("abc def"));
    EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
    // The caret's line begins in the view.
    EXPECT_GE(area.cursorRect().top(), 0);
    EXPECT_LT(area.cursorRect().top(), area.viewport()->height());
}

TEST(StripTextLayout, TheCaretLineOfAWrappedParagraphEndsInsideTheViewAtAnyHeight) {
    platform::DesktopTextArea area;
    area.setFrameShape(QFrame::NoFrame);
    QFont font = area.font();
    font.setPixelSize(20);
    area.setFont(font);
    area.SetLineSpacing(1.5);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    const QFontMetricsF metrics(font);
    const int natural = int(std::ceil(metrics.ascent() + metrics.descent()));
    for (int height = natural + 10; height < 5 * natural; height += 3) {
        SCOPED_TRACE("height " + std::to_string(height));
        area.resize(160, height);
        area.SetText(QString());
        QTest::keyClicks(&area, "one two three four five six seven eight nine ten");
        QApplication::processEvents();
        ASSERT_GT(area.document()->lineCount(), 3);
        const QRect caret = area.cursorRect();
        EXPECT_GE(caret.top(), 0);
        EXPECT_LE(caret.bottom(), area.viewport()->rect().bottom());
    }
}

TEST(StripTextLayout, SpacingAndLeadingSetTheDistanceOfLines) {
    // A face with a leading of its own (most have none).
    QFont face(QStringLiteral("DejaVu Math TeX Gyre"));
    face.setPointSize(16);
    const QFontMetricsF metrics(face);
    ASSERT_GT(metrics.leading(), 1) << "the test needs a face with leading (fonts-dejavu-extra)";
    const qreal natural = metrics.ascent() + metrics.descent();

    platform::DesktopTextArea area;
    area.resize(400, 400);
    area.setFont(face);
    area.SetText(QStringLiteral("a\nb\nc"));
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    struct Case {
        double spacing;
        bool leading;
        qreal distance;
    };
    const Case cases[] = {
        {1.0, true, natural + metrics.leading()},
        {1.0, false, natural},
        {1.5, false, 1.5 * natural},
        {1.5, true, 1.5 * (natural + metrics.leading())},
        {0.5, false, natural},  // below single spacing counts as single
    };
    for (const Case& c : cases) {
        area.SetLineSpacing(c.spacing);
        area.SetUsesFontLeading(c.leading);
        const std::vector<int> tops = LineTops(area);
        ASSERT_EQ(tops.size(), 3u);
        EXPECT_NEAR(tops[1] - tops[0], c.distance, 2.0) << c.spacing << " " << c.leading;
        EXPECT_NEAR(tops[2] - tops[1], c.distance, 2.0) << c.spacing << " " << c.leading;
    }

    // A substitute-glyph layout brings its own leading setting.
    auto glyphs = std::make_shared<platform::SubstituteGlyphLayout>();
    glyphs->setUsesFontLeading(false);
    area.SetUsesFontLeading(true);
    area.replaceLayoutManager(glyphs);
    EXPECT_FALSE(area.UsesFontLeading());
}

}  // namespace
