#include "platform/qt/SubstituteGlyphOverlay.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "platform/qt/QtFonts.h"

namespace platform {
namespace {

// Lines longer than this (text without line breaks in a view that does not wrap) are
// searched only over their visible stretch on each paint; shorter ones are searched
// whole, once for each shape they are laid out in.
constexpr int kLongLine = 512;

bool AllWhiteSpace(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The view's first visible block and where the view draws it. QPlainTextEdit shares
// these only with its subclasses; this reads them as one of them would, so that the
// marks are placed by the same arithmetic the view draws its text with, whatever the
// scroll position.
struct ViewGeometry : QPlainTextEdit {
    static QTextBlock FirstVisibleBlock(const QPlainTextEdit& view) {
        return (view.*&ViewGeometry::firstVisibleBlock)();
    }
    static QPointF ContentOffset(const QPlainTextEdit& view) {
        return (view.*&ViewGeometry::contentOffset)();
    }
};

}  // namespace

// The characters of a block as its layout holds them: the block's text with the
// composition of the input method inserted at its place. Positions are the layout's,
// as QTextLine takes them. A short block is copied once when first read; a long one is
// read from the document character by character, so that a paragraph of a megabyte is
// never copied for the few lines in view.
class SubstituteGlyphOverlay::LaidOutText {
  public:
    LaidOutText(const QTextBlock& block, const QTextLayout& layout)
        : block_(block),
          length_(block.length() - 1),
          preedit_(layout.preeditAreaText()),
          preeditAt_(layout.preeditAreaPosition()) {
        if (preedit_.isEmpty() || preeditAt_ < 0 || preeditAt_ > length_) {
            preedit_.clear();
            preeditAt_ = length_;
        }
    }

    int size() const { return length_ + static_cast<int>(preedit_.size()); }

    QChar at(int i) const {
        if (i < preeditAt_) return stored(i);
        const int composed = static_cast<int>(preedit_.size());
        if (i < preeditAt_ + composed) return preedit_[i - preeditAt_];
        return stored(i - composed);
    }

  private:
    static constexpr int kCopiedLength = 4096;

    // The character at position of the block's own text.
    QChar stored(int position) const {
        if (length_ > kCopiedLength)
            return block_.document()->characterAt(block_.position() + position);
        if (text_.isNull()) text_ = block_.text();
        return text_[position];
    }

    QTextBlock block_;
    int length_;
    QString preedit_;
    int preeditAt_;
    mutable QString text_;
};

SubstituteGlyphOverlay::SubstituteGlyphOverlay(std::shared_ptr<const SubstituteGlyphLayout> layout)
    : layout_(std::move(layout)) {}

SubstituteGlyphOverlay::~SubstituteGlyphOverlay() {
    QObject::disconnect(documentChanges_);
}

void SubstituteGlyphOverlay::prepare() {
    if (prepared_ && preparedRevision_ == layout_->revision()) return;
    const std::vector<char32_t> mappedBefore = std::move(mappedCharacters_);
    substitutes_.clear();
    mappedCharacters_.clear();
    indexOf_.clear();
    fonts_.clear();
    lineFeed_.reset();
    reach_ = above_ = below_ = 0;
    std::fill(std::begin(mapped_), std::end(mapped_), false);

    const QFont font = ToQFont(layout_->font());
    for (const auto& [codePoint, text] : layout_->invisibleCharMappings()) {
        const QString substitute =
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        if (AllWhiteSpace(substitute)) continue;
        QTextLayout shaped(substitute, font);
        shaped.beginLayout();
        QTextLine line = shaped.createLine();
        shaped.endLayout();
        if (!line.isValid()) continue;

        Substitute glyphs;
        for (const QGlyphRun& run : shaped.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            auto known = std::find(fonts_.begin(), fonts_.end(), raw);
            const size_t fontIndex = static_cast<size_t>(known - fonts_.begin());
            if (known == fonts_.end()) fonts_.push_back(raw);
            const auto indexes = run.glyphIndexes();
            const auto positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const QPointF offset = positions[i] - QPointF(0, line.ascent());
                glyphs.push_back({fontIndex, indexes[i], offset});
                const QRectF ink = raw.boundingRect(indexes[i]).translated(offset);
                reach_ = std::max({reach_, -ink.left(), ink.right()});
                above_ = std::max(above_, -ink.top());
                below_ = std::max(below_, ink.bottom());
            }
        }
        reach_ = std::max(reach_, line.naturalTextWidth());
        if (codePoint < kDirectLimit) mapped_[codePoint] = true;
        indexOf_.emplace(codePoint, substitutes_.size());
        if (codePoint == U'\n') lineFeed_ = substitutes_.size();
        substitutes_.push_back(std::move(glyphs));
        mappedCharacters_.push_back(codePoint);
    }
    // A new font or colour leaves the marks where they are; other characters to mark
    // mean searching anew.
    if (mappedCharacters_ != mappedBefore) forgetAll();
    batches_.assign(fonts_.size(), Batch());
    preparedRevision_ = layout_->revision();
    prepared_ = true;
}

void SubstituteGlyphOverlay::follow(const QPlainTextEdit& view) {
    const QTextDocument* document = view.document();
    if (document != document_ || !documentChanges_) {
        QObject::disconnect(documentChanges_);
        document_ = document;
        documentChanges_ = QObject::connect(
            document, &QTextDocument::contentsChange,
            [this](int from, int /*removed*/, int added) { forgetChange(from, added); });
        forgetAll();
    }
    // Another font or tab width moves every character without an edit.
    const qreal tabStop = document->defaultTextOption().tabStopDistance();
    if (document->defaultFont() != font_ || tabStop != tabStop_) {
        font_ = document->defaultFont();
        tabStop_ = tabStop;
        forgetAll();
    }
}

void SubstituteGlyphOverlay::forgetChange(int from, int added) {
    if (!document_) return;
    const QTextBlock first = document_->findBlock(from);
    QTextBlock last = document_->findBlock(from + added);
    if (!last.isValid()) last = document_->lastBlock();
    const int blockCount = document_->blockCount();
    if (!first.isValid()) {
        forgetAll();
    } else if (first == last && blockCount == blockCount_) {
        forgetLinesFrom(first, from - first.position());
    } else {
        // Blocks came, went or changed together: each block of the changed stretch is
        // forgotten. Asking for a new block's layout makes it now, so that what a
        // removed block left under the same address goes too.
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            blocks_.erase(block.layout());
            if (block == last) break;
        }
        blockCount_ = blockCount;
        // Removed blocks leave their entries behind; drop everything now and then.
        if (blocks_.size() > 2 * static_cast<size_t>(blockCount) + 64) forgetAll();
    }
}

void SubstituteGlyphOverlay::forgetLinesFrom(const QTextBlock& block, int changed) {
    // The lines before an edit keep their characters and, while their shape stays,
    // their places.
    const auto known = blocks_.find(block.layout());
    if (known == blocks_.end()) return;
    // Positions in the layout differ from the block's while something is composed.
    if (!known->second.preedit.isEmpty()) {
        blocks_.erase(known);
        return;
    }
    std::erase_if(known->second.lines, [changed](const auto& line) {
        return line.second.start + line.second.length >= changed;
    });
}

void SubstituteGlyphOverlay::forgetAll() {
    blocks_.clear();
    blockCount_ = document_ ? document_->blockCount() : 0;
}

void SubstituteGlyphOverlay::place(size_t substitute, QPointF origin) {
    for (const Glyph& glyph : substitutes_[substitute]) {
        Batch& batch = batches_[glyph.font];
        batch.indexes.push_back(glyph.index);
        batch.positions.push_back(origin + glyph.offset);
    }
}

template <typename F>
void SubstituteGlyphOverlay::scan(const LaidOutText& text, int from, int to, F&& found) const {
    from = std::max(from, 0);
    to = std::min(to, text.size());
    for (int i = from; i < to; ++i) {
        const QChar c = text.at(i);
        char32_t codePoint = c.unicode();
        int width = 1;
        if (c.isHighSurrogate() && i + 1 < text.size()) {
            const QChar low = text.at(i + 1);
            if (low.isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(c, low);
                width = 2;
            }
        }
        if (codePoint < kDirectLimit ? mapped_[codePoint] : indexOf_.count(codePoint) != 0)
            found(i, indexOf_.find(codePoint)->second);
        i += width - 1;
    }
}

bool SubstituteGlyphOverlay::LineMarks::sameShape(const QTextLine& line) const {
    return start == line.textStart() && length == line.textLength() && x == line.x() &&
           width == line.naturalTextWidth();
}

SubstituteGlyphOverlay::BlockMarks& SubstituteGlyphOverlay::marksOf(const QTextLayout& layout) {
    BlockMarks& known = blocks_[&layout];
    const int preeditAt = layout.preeditAreaPosition();
    const QString preedit = layout.preeditAreaText();
    if (known.preeditPosition != preeditAt || known.preedit != preedit) {
        known.lines.clear();
        known.preeditPosition = preeditAt;
        known.preedit = preedit;
    }
    return known;
}

SubstituteGlyphOverlay::LineMarks& SubstituteGlyphOverlay::marksOf(BlockMarks& block,
                                                                   const LaidOutText& text,
                                                                   const QTextLine& line,
                                                                   int index) {
    LineMarks& known = block.lines[index];
    if (known.sameShape(line)) return known;
    known.start = line.textStart();
    known.length = line.textLength();
    known.x = line.x();
    known.width = line.naturalTextWidth();
    known.marks.clear();
    known.end.reset();
    if (known.length <= kLongLine) {
        scan(text, known.start, known.start + known.length, [&](int i, size_t substitute) {
            known.marks.push_back({line.cursorToX(i), substitute});
        });
    }
    return known;
}

void SubstituteGlyphOverlay::placeBlock(const QTextBlock& block, QPointF origin,
                                        const QRectF& area) {
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0) return;
    origin += layout->position();
    const LaidOutText text(block, *layout);
    BlockMarks& known = marksOf(*layout);

    // Lines lie top to bottom: find the first one whose baseline is in the area.
    int first = 0;
    for (int count = layout->lineCount(); count > 0;) {
        const int half = count / 2;
        const QTextLine line = layout->lineAt(first + half);
        if (origin.y() + line.y() + line.ascent() < area.top()) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    const int last = layout->lineCount() - 1;
    for (int l = first; l <= last; ++l) {
        const QTextLine line = layout->lineAt(l);
        const QPointF baseline = origin + QPointF(0, line.y() + line.ascent());
        if (baseline.y() > area.bottom()) break;
        LineMarks& marks = marksOf(known, text, line, l);
        for (const Mark& mark : marks.marks) place(mark.substitute, baseline + QPointF(mark.x, 0));
        if (line.textLength() > kLongLine) {
            int left = line.xToCursor(area.left() - origin.x());
            int right = line.xToCursor(area.right() - origin.x());
            if (left > right) std::swap(left, right);
            const int from = std::max(line.textStart(), left - 1);
            const int to = std::min(line.textStart() + line.textLength(), right + 1);
            scan(text, from, to, [&](int i, size_t substitute) {
                place(substitute, baseline + QPointF(line.cursorToX(i), 0));
            });
        }
        // The line end follows the last character laid out, the composition included.
        if (l == last && lineFeed_ && block.next().isValid()) {
            if (!marks.end) marks.end = line.cursorToX(text.size());
            place(*lineFeed_, baseline + QPointF(*marks.end, 0));
        }
    }
}

void SubstituteGlyphOverlay::paint(const QPlainTextEdit& view, QPainter& painter,
                                   const QRect& exposed) {
    if (!layout_ || !layout_->showInvisibleCharacters()) return;
    prepare();
    if (substitutes_.empty()) return;
    follow(view);
    for (Batch& batch : batches_) {
        batch.indexes.clear();
        batch.positions.clear();
    }
    // Where the characters whose substitutes reach into the exposed rectangle can be:
    // sideways their places, up and down their baselines.
    const QRectF area = QRectF(exposed).adjusted(-reach_, -below_, reach_, above_);

    // The blocks in view, placed as the view places them when it draws them; the one
    // above may reach into the view too.
    const QAbstractTextDocumentLayout* blocks = view.document()->documentLayout();
    QTextBlock block = ViewGeometry::FirstVisibleBlock(view);
    QPointF origin = ViewGeometry::ContentOffset(view);
    if (block.previous().isValid()) {
        block = block.previous();
        origin.ry() -= blocks->blockBoundingRect(block).height();
    }
    for (; block.isValid() && origin.y() <= area.bottom(); block = block.next()) {
        const qreal height = blocks->blockBoundingRect(block).height();
        if (block.isVisible() && origin.y() + height >= area.top()) placeBlock(block, origin, area);
        origin.ry() += height;
    }

    const RGBAColor& color = layout_->textColor();
    painter.save();
    painter.setPen(QColor(color.red, color.green, color.blue, color.alpha));
    for (size_t f = 0; f < batches_.size(); ++f) {
        if (batches_[f].indexes.isEmpty()) continue;
        QGlyphRun run;
        run.setRawFont(fonts_[f]);
        run.setGlyphIndexes(batches_[f].indexes);
        run.setPositions(batches_[f].positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    painter.restore();
}

}  // namespace platform
