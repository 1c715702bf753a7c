#pragma once
// Draws a substitute-glyph layout over a plain-text view: while the layout's show
// switch is on, each mapped character in the visible part of the text gets its
// substitute drawn at its place, on the line's baseline, in the layout's font and
// colour; every block end but the last gets the line feed's substitute. The view's
// text is never touched. Substitutes made only of white space draw nothing.
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/TextOverlay.h"

class QTextLayout;

namespace platform {

class SubstituteGlyphOverlay final : public TextOverlay {
  public:
    // The layout is shared with whoever changes it (font size, show switch); it is read
    // on every paint.
    explicit SubstituteGlyphOverlay(std::shared_ptr<const SubstituteGlyphLayout> layout);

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
    struct Batch {
        QVector<quint32> indexes;
        QVector<QPointF> positions;
    };

    // A substitute found at a character of a block: its line, its x from the block's
    // origin, its glyphs.
    struct Placed {
        int line;
        qreal x;
        const std::vector<Glyph>* glyphs;
    };
    struct BlockPlaces {
        QString text;
        std::vector<std::pair<int, qreal>> shape;  // each line's start and width
        std::vector<Placed> places;
        qreal end = 0;  // x after the last character
    };

    void prepare();
    template <typename F>
    void scan(const QString& text, int from, int to, F&& found) const;
    const BlockPlaces& placesOf(const QString& text, const QTextLayout& layout);
    void place(const std::vector<Glyph>& glyphs, QPointF origin);

    std::shared_ptr<const SubstituteGlyphLayout> layout_;
    uint64_t preparedRevision_ = 0;
    bool prepared_ = false;
    std::unordered_map<char32_t, std::vector<Glyph>> substitutes_;
    // Which characters of the first planes have a substitute, without a hash lookup
    // for every letter of the text.
    static constexpr char32_t kDirectLimit = 0x10000;
    bool mapped_[kDirectLimit] = {};
    const std::vector<Glyph>* lineFeed_ = nullptr;
    std::vector<QRawFont> fonts_;
    std::vector<Batch> batches_;
    // Keyed by the hash of the block's text, so that blocks keep their places when
    // lines are inserted above them.
    std::unordered_map<size_t, BlockPlaces> places_;
    // How far a substitute may reach beyond its character, in pixels.
    qreal reach_ = 0;
};

}  // namespace platform
