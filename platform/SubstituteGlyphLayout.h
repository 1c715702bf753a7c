#pragma once
// The substitute-glyph layout of the text view: which characters are drawn as which
// substitute text, in which font and colour, and whether they are drawn at all. It is
// plain data; the text view's painter (platform/qt/SubstituteGlyphOverlay.h) reads it
// on every paint. Substitutes only change what is drawn, never the text.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/Fonts.h"

namespace platform {

struct RGBAColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    bool operator==(const RGBAColor&) const = default;
};

// The system pink (macOS systemPinkColor), the colour substitutes are drawn in: its
// light-appearance and dark-appearance shades.
inline constexpr RGBAColor kSystemPink{255, 45, 85, 255};
inline constexpr RGBAColor kSystemPinkDark{255, 55, 95, 255};

class SubstituteGlyphLayout {
  public:
    // Maps codePoint to substitute (UTF-8), replacing any mapping it had.
    void setInvisibleCharMapping(char32_t codePoint, std::string substitute);
    std::optional<std::string> invisibleCharMapping(char32_t codePoint) const;
    const std::map<char32_t, std::string>& invisibleCharMappings() const { return mappings_; }

    const FontDescriptor& font() const { return font_; }
    void setFont(FontDescriptor font);
    const RGBAColor& textColor() const { return textColor_; }
    void setTextColor(RGBAColor color);
    bool showInvisibleCharacters() const { return show_; }
    void setShowInvisibleCharacters(bool show);
    bool usesFontLeading() const { return usesFontLeading_; }
    void setUsesFontLeading(bool uses);

    // Grows with every change, so that a painter can keep what it derived from the
    // layout until the layout changes.
    uint64_t revision() const { return revision_; }

  private:
    std::map<char32_t, std::string> mappings_;
    FontDescriptor font_;
    RGBAColor textColor_;
    bool show_ = false;
    bool usesFontLeading_ = true;
    uint64_t revision_ = 0;
};

}  // namespace platform
