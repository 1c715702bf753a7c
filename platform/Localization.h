#pragma once
// Localised-string lookup: a key, an English default and a language code give the
// translated text, or the default when the key has no translation. The language ""
// means the user's current language. The application installs a lookup backed by
// the bundle's translations; without one every key yields its default.
#include <functional>
#include <string>

namespace platform {

using LocalizationLookup = std::function<std::string(
    const std::string& key, const std::string& englishDefault, const std::string& language)>;

std::string LocalizedString(const std::string& key, const std::string& englishDefault,
                            const std::string& language = "");

// Installs lookup and returns the one it replaces; an empty lookup restores the default.
LocalizationLookup SetLocalizationLookup(LocalizationLookup lookup);

}  // namespace platform
