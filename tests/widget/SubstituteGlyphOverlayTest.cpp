#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <filesystem>
#include <functional>

#include "platform/qt/DesktopTextArea.h"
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

// Where a mark belongs, and how many pink pixels it has at least there: a space's dot
// is small.
struct MarkCell {
    QRect rect;
    int least = 10;
};

// The place of a TAB's arrow or an IDEOGRAPHIC SPACE's box, drawn from the character's
// start whatever its width (a tab's varies, a character at a wrap has no next place).
QRect WideCell(const QRect& cell) {
    return QRect(cell.left(), cell.top(), 22, cell.height());
}

// The place of a line-end mark, after the caret place at the end of its line.
QRect LineEndCell(const QRect& caret) {
    return QRect(caret.left(), caret.top(), 24, caret.height());
}

// Where the marks of a text with nothing composed belong: the cell of every TAB,
// IDEOGRAPHIC SPACE and SPACE, and a stretch after every block end but the last.
std::vector<MarkCell> MarkCells(const QPlainTextEdit& edit) {
    std::vector<MarkCell> cells;
    for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (int i = 0; i < text.size(); ++i) {
            const QRect cell = Cell(edit, block.position() + i);
            if (text[i] == '\t' || text[i] == QChar(0x3000)) cells.push_back({WideCell(cell)});
            if (text[i] == ' ') cells.push_back({cell, 2});
        }
        if (!block.next().isValid()) break;
        QTextCursor end(block);
        end.movePosition(QTextCursor::EndOfBlock);
        cells.push_back({LineEndCell(edit.cursorRect(end))});
    }
    return cells;
}

// Every cell wholly in the picture holds its mark; nothing pink lies outside the cells.
// Returns how many cells were wholly in the picture.
int ExpectMarksInCellsOnly(const QImage& image, const std::vector<MarkCell>& cells) {
    int seen = 0;
    for (const MarkCell& cell : cells) {
        if (!image.rect().contains(cell.rect)) continue;
        ++seen;
        EXPECT_GE(PinkIn(image, cell.rect), cell.least)
            << "cell at " << cell.rect.x() << "," << cell.rect.y();
    }
    QImage outside = image;
    for (const MarkCell& cell : cells) {
        const QRect clipped = cell.rect.intersected(outside.rect());
        for (int y = clipped.top(); y <= clipped.bottom(); ++y)
            for (int x = clipped.left(); x <= clipped.right(); ++x) outside.setPixel(x, y, 0);
    }
    EXPECT_EQ(PinkIn(outside, outside.rect()), 0) << "pink where no invisible character is";
    return seen;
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

// Edits that leave a line as wide and as long as it was, with its invisible character
// elsewhere (digits are all equally wide): the mark moves with it.
TEST_F(SubstituteGlyphOverlayTest, MarksMoveWithEditsThatKeepTheLinesShape) {
    const QString before = QString::fromUtf8("11\u300022\nx"),
                  after = QString::fromUtf8("1\u3000122\nx");
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"typed over",
         [&] {
             QTextCursor cursor(edit.document());
             cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
             cursor.insertText(after.left(5));
         }},
        {"set anew", [&] { edit.setPlainText(after); }},
        {"set anew, undo off",
         [&] {
             edit.setUndoRedoEnabled(false);
             edit.setPlainText(after);
         }},
    };
    for (const auto& [name, change] : edits) {
        SCOPED_TRACE(name);
        edit.setUndoRedoEnabled(true);
        edit.setPlainText(before);
        ExpectMarksInCellsOnly(picture(), MarkCells(edit));
        change();
        ASSERT_EQ(edit.toPlainText(), after);
        EXPECT_EQ(ExpectMarksInCellsOnly(picture(), MarkCells(edit)), 2);
    }
}

// A wrapped paragraph edited in its second line, which keeps its length and width: the
// mark moves there, and the other lines keep theirs.
TEST_F(SubstituteGlyphOverlayTest, MarksMoveWithinAWrappedParagraph) {
    QString text;
    while (text.size() < 400) text += QString::fromUtf8("1111111\u3000");
    edit.setPlainText(text);
    ExpectMarksInCellsOnly(picture(), MarkCells(edit));
    const QTextLine second = edit.document()->firstBlock().layout()->lineAt(1);
    ASSERT_TRUE(second.isValid());
    // A group of eight in the middle of the line: its ideographic space moves one left.
    const int group = (second.textStart() / 8 + 1) * 8;
    ASSERT_LT(group + 8, second.textStart() + second.textLength());
    QTextCursor cursor(edit.document());
    cursor.setPosition(group + 6);
    cursor.setPosition(group + 8, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromUtf8("\u30001"));
    const QTextLine after = edit.document()->firstBlock().layout()->lineAt(1);
    ASSERT_EQ(after.textLength(), second.textLength());
    EXPECT_GE(ExpectMarksInCellsOnly(picture(), MarkCells(edit)), 8);
}

// A repaint of a part of the view draws there what a paint of the whole view draws,
// also where a substitute stands out of its character's line or place.
TEST_F(SubstituteGlyphOverlayTest, PartsRepaintAsTheWhole) {
    layout->setFont(NSFont::getNSFont(layout->font().postScriptName, 30));
    QString text;
    for (int i = 0; i < 60; ++i) text += QString::fromUtf8("ab\u3000c\td\u3000e ");
    for (const auto wrap : {QPlainTextEdit::WidgetWidth, QPlainTextEdit::NoWrap}) {
        SCOPED_TRACE(wrap);
        edit.setLineWrapMode(wrap);
        edit.setPlainText(text + "\n" + text);
        edit.horizontalScrollBar()->setValue(edit.horizontalScrollBar()->maximum() / 3);
        const QImage whole = picture();
        const QSize size = edit.viewport()->size();
        std::vector<QRect> parts;
        for (int y = 0; y < size.height(); y += 7) parts.emplace_back(0, y, size.width(), 5);
        for (int x = 0; x < size.width(); x += 11) parts.emplace_back(x, 0, 6, size.height());
        for (const QRect& part : parts) {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::black);
            edit.viewport()->render(&image, part.topLeft(), QRegion(part));
            EXPECT_EQ(image.copy(part), whole.convertToFormat(image.format()).copy(part))
                << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
        }
    }
}

// Line breaks typed, deleted and pasted, and all of it undone: every block keeps its
// marks on its characters, those the edits moved and those they left alone.
TEST_F(SubstituteGlyphOverlayTest, MarksFollowLineBreaksAddedAndRemoved) {
    QString text;
    for (int i = 0; i < 6; ++i) text += QString::fromUtf8("%1 a\tb\u3000c\td\n").arg(i);
    edit.setPlainText(text);
    ExpectMarksInCellsOnly(picture(), MarkCells(edit));
    const auto at = [&](int block, int offset) {
        QTextCursor cursor(edit.document()->findBlockByNumber(block));
        cursor.setPosition(cursor.position() + offset);
        return cursor;
    };
    const std::pair<const char*, std::function<void()>> edits[] = {
        // Each of the two lines as long and as wide as before.
        {"two lines retyped",
         [&] {
             QTextCursor cursor = at(4, 0);
             cursor.setPosition(at(5, 11).position(), QTextCursor::KeepAnchor);
             cursor.insertText(QString::fromUtf8("4 a\t\u3000bc\td\n5 a\t\u3000bc\td"));
         }},
        {"break typed", [&] { at(1, 4).insertText("\n"); }},
        {"break deleted",
         [&] {
             QTextCursor cursor = at(3, 0);
             cursor.movePosition(QTextCursor::EndOfBlock);
             cursor.deleteChar();
         }},
        {"lines pasted", [&] { at(0, 2).insertText(QString::fromUtf8("x\ty\nz\u3000w\n\t")); }},
        {"undone",
         [&] {
             while (edit.document()->isUndoAvailable()) edit.undo();
         }},
    };
    for (const auto& [name, change] : edits) {
        SCOPED_TRACE(name);
        change();
        EXPECT_GE(ExpectMarksInCellsOnly(picture(), MarkCells(edit)), 12);
    }
    EXPECT_EQ(edit.toPlainText(), text);
}

// Characters mapped or unmapped after the view was painted show at once.
TEST_F(SubstituteGlyphOverlayTest, MappingChangesShowAtOnce) {
    edit.setPlainText(QString::fromUtf8("ab\u3000cd\u3000e"));
    ASSERT_EQ(ExpectMarksInCellsOnly(picture(), MarkCells(edit)), 2);
    layout->setInvisibleCharMapping(0x3000, " ");
    EXPECT_EQ(PinkIn(picture(), edit.viewport()->rect()), 0);
    layout->setInvisibleCharMapping(U'c', *layout->invisibleCharMapping(U'\t'));
    const QImage image = picture();
    EXPECT_GT(PinkIn(image, WideCell(Cell(edit, 3))), 10);
    EXPECT_EQ(PinkIn(image, image.rect()), PinkIn(image, WideCell(Cell(edit, 3))));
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

// Scrolled views, wrapped or not: every mark in sight sits on its character.
TEST_F(SubstituteGlyphOverlayTest, MarksFollowTheScrollPosition) {
    QString paragraph, lines;
    while (paragraph.size() < 4000) paragraph += QString::fromUtf8("ab\tcdef\u3000gh");
    for (int i = 0; i < 60; ++i)
        lines += QString::fromUtf8(
                     "%1 lines\tof\u3000text wider than the view\tz\u3000x\t"
                     "and more\u3000text to the right\n")
                     .arg(i);
    const struct {
        const char* name;
        QPlainTextEdit::LineWrapMode wrap;
        const QString& text;
        double sideways, down;  // scroll positions, as parts of the scroll bars' ranges
    } cases[] = {
        {"one wrapped paragraph, scrolled down", QPlainTextEdit::WidgetWidth, paragraph, 0, 0.5},
        {"one wrapped paragraph, at its end", QPlainTextEdit::WidgetWidth, paragraph, 0, 1},
        {"unwrapped lines, scrolled sideways and down", QPlainTextEdit::NoWrap, lines, 0.6, 0.4},
        {"unwrapped lines, scrolled to the far right", QPlainTextEdit::NoWrap, lines, 1, 0.7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        edit.setLineWrapMode(c.wrap);
        edit.setPlainText(c.text);
        QApplication::processEvents();
        for (auto [bar, part] : {std::pair{edit.horizontalScrollBar(), c.sideways},
                                 std::pair{edit.verticalScrollBar(), c.down}}) {
            if (part > 0) {
                ASSERT_GT(bar->maximum(), 0);
            }
            bar->setValue(static_cast<int>(bar->maximum() * part));
        }
        const QImage image = picture();
        if (qEnvironmentVariableIsSet("SORVANE_SAVE_PICTURES"))
            image.save(QString("/tmp/overlay-scrolled-%1.png").arg(&c - cases));
        EXPECT_GE(ExpectMarksInCellsOnly(image, MarkCells(edit)), 4);
    }
}

// The editor's own text area as the strip places it, its top above the window's so
// that the text sits below a margin, lines one and a half apart, scrolled to the
// caret's line: in the strip's own height and in a taller one.
TEST_F(SubstituteGlyphOverlayTest, MarksInTheStripsTextArea) {
    for (const int height : {38, 80}) {
        SCOPED_TRACE(height);
        QWidget window;
        window.resize(600, height);
        auto* area = new platform::DesktopTextArea(&window);
        area->setGeometry(28, -30, 572, height + 29);
        area->setFont(edit.font());
        area->setCursorWidth(0);
        area->SetLineSpacing(1.5);
        area->replaceLayoutManager(layout);
        window.show();
        QTextCursor end(area->document());
        for (int i = 0; i < 12; ++i) end.insertText(QString::fromUtf8("line\tone\u3000two\t"));
        end.insertText(QString::fromUtf8("\nend\tx\u3000y\tz"));
        area->setTextCursor(end);
        area->ensureCursorVisible();
        QApplication::processEvents();
        ASSERT_GT(area->verticalScrollBar()->value(), 0);

        area->viewport()->update();
        QApplication::processEvents();
        const QImage image = area->viewport()->grab().toImage();
        if (qEnvironmentVariableIsSet("SORVANE_SAVE_PICTURES"))
            image.save(QString("/tmp/overlay-strip-%1.png").arg(height));
        EXPECT_GE(ExpectMarksInCellsOnly(image, MarkCells(*area)), 3);
    }
}

// While the input method composes text in a line, the layout holds the composition
// and the view's text does not: the marks stay on their characters, none lands on the
// composition, and the line end follows it.
TEST_F(SubstituteGlyphOverlayTest, MarksStayOnTheirCharactersWhileComposing) {
    // a TAB b IDEOGRAPHIC-SPACE c d, then a second line
    const QString text = QString::fromUtf8("a\tb\u3000cd\nnext");
    const QString composing = QString::fromUtf8("かなカナ");
    const int tab = 1, ideographic = 3, lineEnd = 6;
    for (const int at : {2, 0, 4, lineEnd}) {
        SCOPED_TRACE(at);
        edit.setPlainText(text);
        QTextCursor cursor(edit.document());
        cursor.setPosition(at);
        edit.setTextCursor(cursor);
        const QTextBlock block = edit.document()->firstBlock();
        QApplication::processEvents();
        // The block's origin in the viewport, before anything is composed.
        const QRect start = edit.cursorRect(QTextCursor(block));
        const QTextLine firstLine = block.layout()->lineAt(0);
        const QPointF origin(start.left() - firstLine.cursorToX(0), start.top() - firstLine.y());

        QInputMethodEvent compose(composing, {});
        QApplication::sendEvent(&edit, &compose);
        ASSERT_EQ(block.layout()->preeditAreaText(), composing);
        ASSERT_EQ(block.layout()->lineCount(), 1);
        const QImage image = picture();
        if (qEnvironmentVariableIsSet("SORVANE_SAVE_PICTURES"))
            image.save(QString("/tmp/overlay-composing-%1.png").arg(at));

        // Cells by the layout's positions, where the composition shifts what follows it.
        const QTextLine line = block.layout()->lineAt(0);
        const auto between = [&](int from, int to) {
            const qreal left = origin.x() + line.cursorToX(from);
            const qreal right = origin.x() + line.cursorToX(to);
            return QRectF(left, origin.y() + line.y(), right - left, line.height()).toRect();
        };
        const auto laidOut = [&](int position) {
            return position < at ? position : position + static_cast<int>(composing.size());
        };
        const std::vector<MarkCell> cells = {
            {WideCell(between(laidOut(tab), laidOut(tab) + 1))},
            {WideCell(between(laidOut(ideographic), laidOut(ideographic) + 1))},
            {LineEndCell(between(laidOut(lineEnd), laidOut(lineEnd)))},
        };
        ExpectMarksInCellsOnly(image, cells);
        EXPECT_EQ(PinkIn(image, between(at, at + static_cast<int>(composing.size()))), 0)
            << "a mark over the composition";

        QInputMethodEvent done;
        QApplication::sendEvent(&edit, &done);
    }
}

TEST_F(SubstituteGlyphOverlayTest, NewFontSizeIsDrawnAtOnce) {
    edit.setPlainText(QString::fromUtf8("a\u3000b"));
    const int small = PinkIn(picture(), edit.viewport()->rect());
    layout->setFont(NSFont::getNSFont(layout->font().postScriptName, 32));
    const int large = PinkIn(picture(), edit.viewport()->rect());
    EXPECT_GT(large, small * 3 / 2) << small << " then " << large;
}

}  // namespace
