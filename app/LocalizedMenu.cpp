/*
 * Each title is a function generated by the macro below, looking up the key "LocalizedMenu." plus
 * the function's name, for example "LocalizedMenu.kFile".
 */
#include "app/LocalizedMenu.h"

#include "platform/Localization.h"

namespace LocalizedMenu {

#define SORVANE_LOCALIZED(name, english)                                             \
    std::string name(const std::string& language) {                                  \
        return platform::LocalizedString("LocalizedMenu." #name, english, language); \
    }

// The second argument is the English text used when no translation exists.
SORVANE_LOCALIZED(kFile, "File")
SORVANE_LOCALIZED(kFileClose, "Close")
SORVANE_LOCALIZED(kEdit, "Edit")
SORVANE_LOCALIZED(kCut, "Cut")
SORVANE_LOCALIZED(kCopy, "Copy")
SORVANE_LOCALIZED(kPaste, "Paste")
SORVANE_LOCALIZED(kDelete, "Delete")
SORVANE_LOCALIZED(kSelectAll, "Select All")
SORVANE_LOCALIZED(kFind, "Find...")

#undef SORVANE_LOCALIZED

}  // namespace LocalizedMenu
