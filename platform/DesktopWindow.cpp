/*
 * Holds the installed screen list in a function-local static pointer and falls back to an empty
 * list when none is installed.
 */
#include "platform/DesktopWindow.h"

#include <utility>

namespace platform {
namespace {

class NoScreens : public ScreenList {
public:
    std::vector<NativeScreenId> NativeScreens() const override { return {}; }
    std::optional<Screen> ScreenAt(int64_t) const override { return std::nullopt; }
};

ScreenList*& Installed() {
    static ScreenList* list = nullptr;
    return list;
}

}  // namespace

ScreenList& Screens() {
    static NoScreens none;
    ScreenList* list = Installed();
    return list ? *list : none;
}

// std::exchange hands back the old pointer, so the caller can reinstall it afterwards.
ScreenList* SetScreenList(ScreenList* list) { return std::exchange(Installed(), list); }

}  // namespace platform
