#pragma once
// The plain-text view's document layout with line spacing: each line takes its natural
// height (ascent and descent, and the font's leading when it uses font leading) times
// the spacing, the characters at the top of that height and the extra space below
// them, before the next line. The document's last line has nothing after it and ends
// with its characters, so a view that shows the last line whole needs room for its
// characters only.
//
// A line's share is never taller than the view that shows the text (setViewHeight):
// the view scrolls by whole lines, and a line must fit it with the space before it.
//
// Qt's plain-text layout places every line right under the one before (it ignores the
// block format's line height); this layout takes its lines and places them again
// whenever the view asks for a block's rectangle, which every drawing, caret and
// scrolling step of the view does before it reads the lines.
#include <QPlainTextDocumentLayout>

namespace platform {

class SpacedTextLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
  public:
    explicit SpacedTextLayout(QTextDocument* document);

    // 1.0 is single spacing; values below 1 count as 1.
    double lineSpacing() const { return spacing_; }
    void setLineSpacing(double spacing);
    // Whether a line's natural height includes the font's leading.
    bool usesFontLeading() const { return usesFontLeading_; }
    void setUsesFontLeading(bool uses);

    // The height of the view the lines are shown in; 0 for no limit.
    void setViewHeight(qreal height);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

  private:
    void Relayout();

    double spacing_ = 1.0;
    bool usesFontLeading_ = true;
    qreal viewHeight_ = 0;
};

}  // namespace platform
