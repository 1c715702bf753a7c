/*
 * Each setter stores its new value and increments revision_, so a painter that compares revision()
 * notices any change. A call that stores an equal value still counts as a change.
 */
#include "platform/SubstituteGlyphLayout.h"

#include <utility>

namespace platform {

void SubstituteGlyphLayout::setInvisibleCharMapping(char32_t codePoint, std::string substitute) {
    mappings_[codePoint] = std::move(substitute);
    ++revision_;
}

std::optional<std::string> SubstituteGlyphLayout::invisibleCharMapping(char32_t codePoint) const {
    auto found = mappings_.find(codePoint);
    // Returns a copy of the substitute; a code point with no mapping gives nullopt.
    if (found == mappings_.end()) return std::nullopt;
    return found->second;
}

void SubstituteGlyphLayout::setFont(FontDescriptor font) {
    font_ = std::move(font);
    ++revision_;
}

void SubstituteGlyphLayout::setTextColor(RGBAColor color) {
    textColor_ = color;
    ++revision_;
}

void SubstituteGlyphLayout::setShowInvisibleCharacters(bool show) {
    show_ = show;
    ++revision_;
}

void SubstituteGlyphLayout::setUsesFontLeading(bool uses) {
    usesFontLeading_ = uses;
    ++revision_;
}

}  // namespace platform
