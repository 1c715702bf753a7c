#include "platform/qt/SpacedTextLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace platform {

SpacedTextLayout::SpacedTextLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

void SpacedTextLayout::setLineSpacing(double spacing) {
    spacing = std::max(spacing, 1.0);
    if (spacing == spacing_) return;
    spacing_ = spacing;
    Relayout();
}

void SpacedTextLayout::setUsesFontLeading(bool uses) {
    if (uses == usesFontLeading_) return;
    usesFontLeading_ = uses;
    Relayout();
}

void SpacedTextLayout::setViewHeight(qreal height) {
    if (height == viewHeight_) return;
    viewHeight_ = height;
    if (spacing_ > 1.0) Relayout();
}

// Every block anew: the view recounts its lines and scroll range from the new heights.
void SpacedTextLayout::Relayout() {
    QTextDocument* doc = document();
    doc->markContentsDirty(0, doc->characterCount());
}

QRectF SpacedTextLayout::blockBoundingRect(const QTextBlock& block) const {
    // The base lays the block out when it has no lines yet.
    const QRectF plain = QPlainTextDocumentLayout::blockBoundingRect(block);
    QTextLayout* layout = block.layout();
    if (!block.isVisible() || !layout || layout->lineCount() == 0) return plain;

    const bool last = !block.next().isValid();
    qreal top = 0;
    qreal bottom = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine line = layout->lineAt(i);
        line.setLeadingIncluded(usesFontLeading_);
        line.setPosition(QPointF(line.x(), top));
        bottom = top + line.height();
        qreal share = line.height() * spacing_;
        if (viewHeight_ > 0) share = std::max(line.height(), std::min(share, viewHeight_ - 2));
        top += share;
    }
    const qreal margin = document()->documentMargin();
    // The extra space after the block's last line belongs to it unless nothing follows.
    const qreal height = last ? bottom + margin : top;
    return QRectF(0, 0, plain.width(), height);
}

}  // namespace platform
