/*
 * Hands each lookup to one replaceable function kept in a static that starts empty; while it is
 * empty, the English default comes back unchanged whatever the key or language.
 */
#include "platform/Localization.h"

#include <utility>

namespace platform {
namespace {
LocalizationLookup& CurrentLookup() {
    static LocalizationLookup lookup;
    return lookup;
}
}  // namespace

std::string LocalizedString(const std::string& key, const std::string& englishDefault,
                            const std::string& language) {
    if (const auto& lookup = CurrentLookup()) return lookup(key, englishDefault, language);
    return englishDefault;
}

LocalizationLookup SetLocalizationLookup(LocalizationLookup lookup) {
    return std::exchange(CurrentLookup(), std::move(lookup));
}

}  // namespace platform
