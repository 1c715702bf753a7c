#pragma once
// Draws a substitute-glyph layout over a plain-text view: while the layout's show
// switch is on, each mapped character in the visible part of the text gets its
// substitute drawn at its place, on the line's baseline, in the layout's font and
// colour; every block end but the last gets the line feed's substitute. The view's
// text is never touched. Substitutes made only of white space draw nothing.
//
// The characters are those the view lays out: a block's text with the input method's
// composition inserted at its place, so the marks stay on their characters while text
// is being composed, and the line end comes after the composition.
#include <QFont>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QRawFont>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/TextOverlay.h"

class QTextBlock;
class QTextDocument;
class QTextLayout;
class QTextLine;

namespace platform {

class SubstituteGlyphOverlay final : public TextOverlay {
  public:
    // The layout is shared with whoever changes it (font size, show switch); it is read
    // on every paint.
    explicit SubstituteGlyphOverlay(std::shared_ptr<const SubstituteGlyphLayout> layout);
    ~SubstituteGlyphOverlay() override;

    void paint(const QPlainTextEdit& view, QPainter& painter, const QRect& exposed) override;

    const std::shared_ptr<const SubstituteGlyphLayout>& layout() const { return layout_; }

  private:
    // One glyph of a substitute: which font, which glyph, where from the character's
    // baseline origin.
    struct Glyph {
        size_t font;
        quint32 index;
        QPointF offset;
    };
    using Substitute = std::vector<Glyph>;
    struct Batch {
        QVector<quint32> indexes;
        QVector<QPointF> positions;
    };
    // A substitute found on a line: its x from the block's origin, and which one it is
    // (an index into substitutes_).
    struct Mark {
        qreal x;
        size_t substitute;
    };
    // The marks of one laid-out line, with the shape the line had when they were found:
    // a line that is laid out anew with another shape is searched again.
    struct LineMarks {
        int start = -1;
        int length = 0;
        qreal x = 0;
        qreal width = 0;
        std::vector<Mark> marks;
        // Where the line end is drawn, once it is (last lines only).
        std::optional<qreal> end;
        bool sameShape(const QTextLine& line) const;
    };
    // What is known of one block's lines, found as they come into view, valid while
    // the block's text and composition stay the same.
    struct BlockMarks {
        int preeditPosition = -1;
        QString preedit;
        std::unordered_map<int, LineMarks> lines;
    };
    class LaidOutText;

    void prepare();
    void follow(const QPlainTextEdit& view);
    void forgetChange(int from, int added);
    void forgetLinesFrom(const QTextBlock& block, int changed);
    void forgetAll();
    template <typename F>
    void scan(const LaidOutText& text, int from, int to, F&& found) const;
    BlockMarks& marksOf(const QTextLayout& layout);
    LineMarks& marksOf(BlockMarks& block, const LaidOutText& text, const QTextLine& line,
                       int index);
    void placeBlock(const QTextBlock& block, QPointF origin, const QRectF& area);
    void place(size_t substitute, QPointF origin);

    std::shared_ptr<const SubstituteGlyphLayout> layout_;
    uint64_t preparedRevision_ = 0;
    bool prepared_ = false;
    // The substitutes in the order of their characters, and each character's index.
    std::vector<Substitute> substitutes_;
    std::vector<char32_t> mappedCharacters_;
    std::unordered_map<char32_t, size_t> indexOf_;
    // Which characters of the first planes have a substitute, without a hash lookup
    // for every letter of the text.
    static constexpr char32_t kDirectLimit = 0x10000;
    bool mapped_[kDirectLimit] = {};
    std::optional<size_t> lineFeed_;
    std::vector<QRawFont> fonts_;
    std::vector<Batch> batches_;
    // How far the ink of a substitute may reach from its character's place, in pixels:
    // sideways, above and below the baseline.
    qreal reach_ = 0;
    qreal above_ = 0;
    qreal below_ = 0;

    // Keyed by the block's layout, which lives as long as the block. Edits forget the
    // lines and blocks they touch; a new text font or tab width, or other characters
    // to mark, forget everything.
    std::unordered_map<const QTextLayout*, BlockMarks> blocks_;
    QPointer<const QTextDocument> document_;
    QMetaObject::Connection documentChanges_;
    int blockCount_ = 0;
    QFont font_;
    qreal tabStop_ = 0;
};

}  // namespace platform
