#pragma once
// The system appearance. Qt 6.4 has no colour-scheme query, so the appearance is read
// from the application palette: a dark window colour means the dark appearance.
#include <optional>

#include "platform/SubstituteGlyphLayout.h"

namespace platform {

// True while the dark appearance is shown.
bool IsDarkMode();

// The system pink in the shade of the current appearance.
RGBAColor SystemPinkColor();

// Forces the answer of IsDarkMode (tests, and nothing else); nullopt returns to the
// palette. Returns the previous forced value.
std::optional<bool> SetDarkModeForTesting(std::optional<bool> dark);

}  // namespace platform
