/*
 * Resolves a font by name, falling back to a fixed Japanese font, then the system font.
 */
#include "text/NSFont.h"

namespace NSFont {

platform::FontDescriptor getNSFont(const std::string& name, double size) {
    if (auto font = platform::FontWithName(name, size)) return *font;
    if (auto font = platform::FontWithName("HiraKakuProN-W3", size)) return *font;
    return platform::SystemFontOfSize(size);
}

}  // namespace NSFont
