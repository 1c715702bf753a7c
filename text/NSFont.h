#pragma once
// Font lookup by PostScript name with fallbacks, so that a caller always gets a font.
#include <string>

#include "platform/Fonts.h"

namespace NSFont {

// The font with PostScript name at size; else "HiraKakuProN-W3" at size; else the
// system font at size.
platform::FontDescriptor getNSFont(const std::string& name, double size);

}  // namespace NSFont
