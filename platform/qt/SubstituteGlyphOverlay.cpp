#include "platform/qt/SubstituteGlyphOverlay.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "platform/qt/QtFonts.h"

namespace platform {
namespace {

// Lines longer than this are searched only over their visible stretch; shorter ones
// are walked whole, which is cheaper than the search.
constexpr int kLongLine = 512;

bool AllWhiteSpace(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

}  // namespace

SubstituteGlyphOverlay::SubstituteGlyphOverlay(std::shared_ptr<const SubstituteGlyphLayout> layout)
    : layout_(std::move(layout)) {}

void SubstituteGlyphOverlay::prepare() {
    if (prepared_ && preparedRevision_ == layout_->revision()) return;
    substitutes_.clear();
    fonts_.clear();
    lineFeed_ = nullptr;
    reach_ = 0;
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

        std::vector<Glyph> glyphs;
        for (const QGlyphRun& run : shaped.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            auto known = std::find(fonts_.begin(), fonts_.end(), raw);
            const size_t fontIndex = static_cast<size_t>(known - fonts_.begin());
            if (known == fonts_.end()) fonts_.push_back(raw);
            const auto indexes = run.glyphIndexes();
            const auto positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                glyphs.push_back({fontIndex, indexes[i], positions[i] - QPointF(0, line.ascent())});
        }
        reach_ = std::max({reach_, line.naturalTextWidth(), line.height()});
        if (codePoint < kDirectLimit) mapped_[codePoint] = true;
        substitutes_.emplace(codePoint, std::move(glyphs));
    }
    if (auto lf = substitutes_.find(U'\n'); lf != substitutes_.end()) lineFeed_ = &lf->second;
    batches_.assign(fonts_.size(), Batch());
    places_.clear();
    preparedRevision_ = layout_->revision();
    prepared_ = true;
}

void SubstituteGlyphOverlay::place(const std::vector<Glyph>& glyphs, QPointF origin) {
    for (const Glyph& glyph : glyphs) {
        Batch& batch = batches_[glyph.font];
        batch.indexes.push_back(glyph.index);
        batch.positions.push_back(origin + glyph.offset);
    }
}

template <typename F>
void SubstituteGlyphOverlay::scan(const QString& text, int from, int to, F&& found) const {
    for (int i = from; i < to; ++i) {
        char32_t codePoint = text[i].unicode();
        int width = 1;
        if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size() &&
            text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (codePoint < kDirectLimit ? mapped_[codePoint] : substitutes_.count(codePoint) != 0)
            found(i, substitutes_.find(codePoint)->second);
        i += width - 1;
    }
}

const SubstituteGlyphOverlay::BlockPlaces& SubstituteGlyphOverlay::placesOf(
    const QString& text, const QTextLayout& layout) {
    // A block keeps its places while its text and the breaks and widths of its lines
    // stay the same; finding a character's place is the costly part of a paint.
    std::vector<std::pair<int, qreal>> shape;
    shape.reserve(static_cast<size_t>(layout.lineCount()));
    for (int l = 0; l < layout.lineCount(); ++l)
        shape.emplace_back(layout.lineAt(l).textStart(), layout.lineAt(l).naturalTextWidth());
    BlockPlaces& known = places_[qHash(text)];
    if (known.text == text && known.shape == shape) return known;

    known.text = text;
    known.shape = std::move(shape);
    known.places.clear();
    for (int l = 0; l < layout.lineCount(); ++l) {
        const QTextLine line = layout.lineAt(l);
        if (line.textLength() > kLongLine) continue;
        scan(text, line.textStart(), line.textStart() + line.textLength(),
             [&](int i, const std::vector<Glyph>& glyphs) {
                 known.places.push_back({l, line.cursorToX(i), &glyphs});
             });
    }
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    known.end = last.cursorToX(static_cast<int>(text.size()));
    return known;
}

void SubstituteGlyphOverlay::paint(const QPlainTextEdit& view, QPainter& painter,
                                   const QRect& exposed) {
    if (!layout_ || !layout_->showInvisibleCharacters()) return;
    prepare();
    if (substitutes_.empty()) return;
    // Places of blocks that were deleted or edited are dropped now and then.
    if (places_.size() > 2 * static_cast<size_t>(view.blockCount()) + 64) places_.clear();
    for (Batch& batch : batches_) {
        batch.indexes.clear();
        batch.positions.clear();
    }
    // A substitute may stand out of its character's line; look a little beyond.
    const QRectF area = QRectF(exposed).adjusted(-reach_, -reach_, reach_, reach_);

    QTextBlock block = view.cursorForPosition(QPoint(0, exposed.top())).block();
    if (block.previous().isValid()) block = block.previous();
    const QAbstractTextDocumentLayout* blocks = view.document()->documentLayout();
    bool placedFirst = false;
    QPointF origin;  // of the block, in the viewport
    for (; block.isValid(); block = block.next()) {
        const qreal height = blocks->blockBoundingRect(block).height();
        const QTextLayout* layout = block.layout();
        if (!block.isVisible() || !layout || layout->lineCount() == 0) {
            origin.ry() += height;
            continue;
        }
        if (!placedFirst) {
            // The view places its caret where it draws the text: the first block's
            // origin comes from the caret at its start, the next ones lie below it.
            const QTextLine first = layout->lineAt(0);
            const QRect start = view.cursorRect(QTextCursor(block));
            origin =
                QPointF(start.left() - first.cursorToX(first.textStart()), start.top() - first.y());
            placedFirst = true;
        }
        if (origin.y() > area.bottom()) break;
        if (origin.y() + height < area.top()) {
            origin.ry() += height;
            continue;
        }

        const QString text = block.text();
        const auto visible = [&](const QTextLine& line) {
            const qreal top = origin.y() + line.y();
            return top <= area.bottom() && top + line.height() >= area.top();
        };
        const BlockPlaces& places = placesOf(text, *layout);
        for (const Placed& placed : places.places) {
            const QTextLine line = layout->lineAt(placed.line);
            if (visible(line))
                place(*placed.glyphs, origin + QPointF(placed.x, line.y() + line.ascent()));
        }
        // Long lines (text without line breaks) are walked only over what is visible.
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            if (line.textLength() <= kLongLine || !visible(line)) continue;
            int left = line.xToCursor(area.left() - origin.x());
            int right = line.xToCursor(area.right() - origin.x());
            if (left > right) std::swap(left, right);
            const int from = std::max(line.textStart(), left - 1);
            const int to = std::min(line.textStart() + line.textLength(), right + 1);
            scan(text, from, to, [&](int i, const std::vector<Glyph>& glyphs) {
                place(glyphs, origin + QPointF(line.cursorToX(i), line.y() + line.ascent()));
            });
        }
        if (lineFeed_ && block.next().isValid()) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            place(*lineFeed_, origin + QPointF(places.end, last.y() + last.ascent()));
        }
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
