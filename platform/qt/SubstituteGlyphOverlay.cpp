#include "platform/qt/SubstituteGlyphOverlay.h"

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

void SubstituteGlyphOverlay::paint(const QPlainTextEdit& view, QPainter& painter,
                                   const QRect& exposed) {
    if (!layout_ || !layout_->showInvisibleCharacters()) return;
    prepare();
    if (substitutes_.empty()) return;
    for (Batch& batch : batches_) {
        batch.indexes.clear();
        batch.positions.clear();
    }
    // A substitute may stand out of its character's line; look a little beyond.
    const QRectF area = QRectF(exposed).adjusted(-reach_, -reach_, reach_, reach_);

    QTextBlock block = view.cursorForPosition(QPoint(0, exposed.top())).block();
    if (block.previous().isValid()) block = block.previous();
    for (; block.isValid(); block = block.next()) {
        if (!block.isVisible()) continue;
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0) continue;
        // The view places its caret where it draws the text; take the block's origin
        // from the caret at the block's start.
        const QTextLine first = layout->lineAt(0);
        const QRect start = view.cursorRect(QTextCursor(block));
        const QPointF origin(start.left() - first.cursorToX(first.textStart()),
                             start.top() - first.y());
        if (origin.y() > area.bottom()) break;
        if (origin.y() + layout->boundingRect().bottom() < area.top()) continue;

        const QString text = block.text();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const qreal top = origin.y() + line.y();
            if (top > area.bottom()) break;
            if (top + line.height() < area.top()) continue;
            const qreal baseline = top + line.ascent();
            int from = line.textStart();
            int to = from + line.textLength();
            if (line.textLength() > kLongLine) {
                int left = line.xToCursor(area.left() - origin.x());
                int right = line.xToCursor(area.right() - origin.x());
                if (left > right) std::swap(left, right);
                from = std::max(from, left - 1);
                to = std::min(to, right + 1);
            }
            for (int i = from; i < to; ++i) {
                char32_t codePoint = text[i].unicode();
                int width = 1;
                if (QChar::isHighSurrogate(codePoint) && i + 1 < text.size() &&
                    text[i + 1].isLowSurrogate()) {
                    codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    width = 2;
                }
                if (codePoint < kDirectLimit ? mapped_[codePoint] : substitutes_.count(codePoint)) {
                    place(substitutes_.find(codePoint)->second,
                          QPointF(origin.x() + line.cursorToX(i), baseline));
                }
                i += width - 1;
            }
        }
        if (lineFeed_ && block.next().isValid()) {
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            place(*lineFeed_, QPointF(origin.x() + last.cursorToX(static_cast<int>(text.size())),
                                      origin.y() + last.y() + last.ascent()));
        }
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
