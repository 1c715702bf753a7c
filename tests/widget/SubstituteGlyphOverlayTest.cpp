#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <filesystem>

#include "platform/qt/QtFonts.h"
#include "platform/qt/SubstituteGlyphOverlay.h"
#include "tests/fakes/OverlaidTextEdit.h"
#include "tests/fakes/TempBundle.h"
#include "text/Invisible.h"
#include "text/NSFont.h"

namespace {

namespace fs = std::filesystem;

const platform::RGBAColor kPink = platform::kSystemPink;

fs::path BuiltResources() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() /
           "Sorvane.app/Contents/Resources";
}

bool IsPink(QRgb pixel) {
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return r > 180 && r - g > 60 && r - b > 40;
}

int PinkIn(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) count += IsPink(image.pixel(x, y));
    return count;
}

// The viewport cell of the character at position: from its caret place to the next.
QRect Cell(const QPlainTextEdit& edit, int position) {
    QTextCursor at(edit.document());
    at.setPosition(position);
    const QRect left = edit.cursorRect(at);
    at.setPosition(position + 1);
    const QRect right = edit.cursorRect(at);
    const int end = right.top() == left.top() ? right.left() : left.left() + 8;
    return QRect(QPoint(left.left(), left.top()), QPoint(end - 1, left.bottom()));
}

// The editor's set-up, from a bundle holding the shipped mapping text and the built
// glyph font: load the table, activate the font, make the layout, give it the font at
// the text's size, the pink colour and the show switch.
class SubstituteGlyphOverlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { platform::InstallQtFontProvider(); }

    void SetUp() override {
        for (const char* name : {"DefaultInvisibleCharMapping.txt", "Wispglyph2-R.otf"}) {
            ASSERT_TRUE(fs::exists(BuiltResources() / name)) << "build the resources first";
            fs::copy_file(BuiltResources() / name, bundle.resources() / name);
        }
        Invisible::ResetForTesting();
        Invisible::makeMappingDictionary();
        Invisible::FontActivateLocal("Wispglyph2-R");
        layout = Invisible::makeNewNSLayoutManager();
        layout->setFont(NSFont::getNSFont("Wispglyph2-R", 16));
        layout->setTextColor(kPink);
        layout->setShowInvisibleCharacters(true);

        QFont font("DejaVu Sans");
        font.setPointSize(16);
        edit.setFont(font);
        edit.setCursorWidth(0);  // no blinking caret in the pictures
        edit.resize(420, 160);
        edit.overlay = std::make_shared<platform::SubstituteGlyphOverlay>(layout);
        edit.show();
        QApplication::processEvents();
    }
    void TearDown() override { Invisible::ResetForTesting(); }

    QImage picture() {
        edit.viewport()->update();
        QApplication::processEvents();
        return edit.viewport()->grab().toImage();
    }

    TempBundle bundle;
    std::shared_ptr<platform::SubstituteGlyphLayout> layout;
    OverlaidTextEdit edit;
};

TEST_F(SubstituteGlyphOverlayTest, GlyphFontIsTheBuiltOne) {
    const QFont font = platform::ToQFont(layout->font());
    EXPECT_EQ(QFontInfo(font).family(), "Wispglyph2");
    const QRawFont raw = QRawFont::fromFont(font);
    for (uint32_t cp : {0xE000u, 0xE001u, 0xE005u}) EXPECT_TRUE(raw.supportsCharacter(cp)) << cp;
}

TEST_F(SubstituteGlyphOverlayTest, InvisiblesShowPinkGlyphsAtTheirPlaces) {
    const QString text = QString::fromUtf8("a\tb\u3000c");
    edit.setPlainText(text);
    const QImage image = picture();

    const QRect tab = Cell(edit, 1), ideographic = Cell(edit, 3);
    EXPECT_GT(PinkIn(image, tab), 10);
    EXPECT_GT(PinkIn(image, ideographic), 10);
    for (int letter : {0, 2, 4}) EXPECT_EQ(PinkIn(image, Cell(edit, letter)), 0) << letter;
    // Nothing pink outside the two cells.
    EXPECT_EQ(PinkIn(image, image.rect()), PinkIn(image, tab) + PinkIn(image, ideographic));
    EXPECT_EQ(edit.toPlainText(), text);
    EXPECT_EQ(edit.document()->characterCount() - 1, text.size());
}

TEST_F(SubstituteGlyphOverlayTest, ShowOffAndResetsDrawNothing) {
    const QString text = QString::fromUtf8("x\ty z\u00A0w\u3000v\nnext line");
    edit.setPlainText(text);
    const auto overlay = edit.overlay;
    edit.overlay.reset();
    const QImage bare = picture();
    ASSERT_EQ(PinkIn(bare, bare.rect()), 0);
    edit.overlay = overlay;
    ASSERT_GT(PinkIn(picture(), bare.rect()), 0);

    layout->setShowInvisibleCharacters(false);
    EXPECT_EQ(picture(), bare);

    // Only the six resets, shown: they are spaces and draw nothing.
    Invisible::ResetForTesting();
    auto resets = Invisible::makeNewNSLayoutManager();
    resets->setFont(layout->font());
    resets->setTextColor(kPink);
    resets->setShowInvisibleCharacters(true);
    edit.overlay = std::make_shared<platform::SubstituteGlyphOverlay>(resets);
    EXPECT_EQ(picture(), bare);
    // toPlainText() would turn the NO-BREAK SPACE into a SPACE on its own.
    EXPECT_EQ(edit.document()->toRawText().replace(QChar::ParagraphSeparator, '\n'), text);
}

TEST_F(SubstituteGlyphOverlayTest, LineFeedMarksEveryBlockEndButTheLast) {
    edit.setPlainText("ab\ncd\nef");
    const QImage image = picture();
    for (int end : {2, 5, 8}) {
        QTextCursor at(edit.document());
        at.setPosition(end);
        const QRect caret = edit.cursorRect(at);
        const QRect after(caret.left(), caret.top(), 24, caret.height());
        if (end == 8)
            EXPECT_EQ(PinkIn(image, after), 0) << "the last block has no line end";
        else
            EXPECT_GT(PinkIn(image, after), 10) << end;
    }
    EXPECT_EQ(edit.toPlainText(), "ab\ncd\nef");
}

// Wrapped and scrolled text: every visible TAB's cell is pink, nothing else is.
TEST_F(SubstituteGlyphOverlayTest, FollowsWrappedAndScrolledText) {
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QString("line %1 with some words that wrap a\tend\tz\n").arg(i);
    edit.setPlainText(text);
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() / 2);
    const QImage image = picture();
    if (qEnvironmentVariableIsSet("SORVANE_SAVE_PICTURES")) image.save("/tmp/overlay-scrolled.png");

    int seen = 0, pinkInCells = 0;
    for (int at = text.indexOf('\t'); at >= 0; at = text.indexOf('\t', at + 1)) {
        // A tab may be narrower than its arrow.
        QRect cell = Cell(edit, at);
        cell.setWidth(std::max(cell.width(), 16));
        if (!image.rect().contains(cell)) continue;
        ++seen;
        const int pink = PinkIn(image, cell);
        EXPECT_GT(pink, 10) << "tab at " << at;
        pinkInCells += pink;
    }
    int lineEnds = 0;
    for (QTextBlock block = edit.document()->firstBlock(); block.next().isValid();
         block = block.next()) {
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        const QRect caret = edit.cursorRect(end);
        const QRect after(caret.left(), caret.top(), 24, caret.height());
        if (image.rect().contains(after)) lineEnds += PinkIn(image, after);
    }
    EXPECT_GE(seen, 2);
    // Spaces are marked too; the rest of the picture holds only the marks counted.
    int spaces = 0;
    for (int at = text.indexOf(' '); at >= 0; at = text.indexOf(' ', at + 1)) {
        const QRect cell = Cell(edit, at);
        if (image.rect().contains(cell)) spaces += PinkIn(image, cell);
    }
    EXPECT_GT(spaces, 0);
    EXPECT_EQ(PinkIn(image, image.rect()), pinkInCells + lineEnds + spaces);
}

// The marks move with the text when the text is edited or set in another size.
TEST_F(SubstituteGlyphOverlayTest, FollowsEditsAndTheViewsFont) {
    const auto onlyInCells = [&](int tabAt, int ideographicAt) {
        SCOPED_TRACE(edit.toPlainText().toStdString());
        const QImage image = picture();
        QRect tab = Cell(edit, tabAt);
        tab.setWidth(std::max(tab.width(), 16));
        const QRect ideographic = Cell(edit, ideographicAt);
        EXPECT_GT(PinkIn(image, tab), 10);
        EXPECT_GT(PinkIn(image, ideographic), 10);
        EXPECT_EQ(PinkIn(image, image.rect()), PinkIn(image, tab) + PinkIn(image, ideographic));
    };
    edit.setPlainText(QString::fromUtf8("ww\tb\u3000c"));
    onlyInCells(2, 4);
    QTextCursor(edit.document()).insertText("MMMM");
    onlyInCells(6, 8);
    QFont larger = edit.font();
    larger.setPointSize(22);
    edit.setFont(larger);
    onlyInCells(6, 8);
}

// A line far wider than the view, scrolled sideways: only its visible stretch is
// searched for invisibles, and that stretch must be the one on screen.
TEST_F(SubstituteGlyphOverlayTest, LongUnwrappedLineScrolledSideways) {
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    QString text;
    while (text.size() < 3000) text += QString::fromUtf8("ab\u3000");
    edit.setPlainText(text);
    edit.horizontalScrollBar()->setValue(edit.horizontalScrollBar()->maximum() / 2);
    const QImage image = picture();

    int seen = 0, inCells = 0;
    for (int at = 2; at < text.size(); at += 3) {
        const QRect cell = Cell(edit, at);
        if (!image.rect().contains(cell)) continue;
        ++seen;
        const int pink = PinkIn(image, cell);
        EXPECT_GT(pink, 10) << "ideographic space at " << at;
        inCells += pink;
    }
    EXPECT_GE(seen, 5);
    EXPECT_EQ(PinkIn(image, image.rect()), inCells);
}

TEST_F(SubstituteGlyphOverlayTest, NewFontSizeIsDrawnAtOnce) {
    edit.setPlainText(QString::fromUtf8("a\u3000b"));
    const int small = PinkIn(picture(), edit.viewport()->rect());
    layout->setFont(NSFont::getNSFont(layout->font().postScriptName, 32));
    const int large = PinkIn(picture(), edit.viewport()->rect());
    EXPECT_GT(large, small * 3 / 2) << small << " then " << large;
}

}  // namespace
