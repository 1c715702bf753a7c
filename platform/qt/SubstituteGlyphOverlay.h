#pragma once
// Draws a substitute-glyph layout over a plain-text view: while the layout's show
// switch is on, each mapped character in the visible part of the text gets its
// substitute drawn at its place, on the line's baseline, in the layout's font and
// colour; every block end but the last gets the line feed's substitute. The view's
// text is never touched. Substitutes made only of white space draw nothing.
#include <QPointF>
#include <QRawFont>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/SubstituteGlyphLayout.h"
#include "platform/qt/TextOverlay.h"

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

    void prepare();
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
    // How far a substitute may reach beyond its character, in pixels.
    qreal reach_ = 0;
};

}  // namespace platform
