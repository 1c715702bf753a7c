#pragma once
// The localised-string lookup backed by Qt translation files shipped in the bundle:
// "sorvane_<language>.qm" in the resources folder. A key such as
// "LocalizedMenu.kFile" is looked up as the source text "LocalizedMenu.kFile" in the
// context "LocalizedMenu" (the part before the first "."). A key without a translation
// for the language yields the English default.
#include <filesystem>

namespace platform::qt {

// Installs the lookup for platform::LocalizedString, reading translations from folder
// (the bundle's resources when empty). The language "" is the user's current
// language (QLocale's default, which follows the system unless set); any other code
// ("ja", "ja_JP", "en") is honoured as given.
void InstallTranslations(const std::filesystem::path& folder = {});

}  // namespace platform::qt
