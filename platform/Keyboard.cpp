/*
 * Sends each Async* query to one replaceable function kept in a static that starts empty; while
 * none is installed, every key reads as not held.
 */
#include "platform/Keyboard.h"

#include <utility>

namespace platform::Keyboard {
namespace {
StateProvider& CurrentProvider() {
    static StateProvider provider;
    return provider;
}

Modifiers Current() {
    if (const auto& provider = CurrentProvider()) return provider();
    return {};
}
}  // namespace

bool AsyncOptionKey() { return Current().option; }
bool AsyncCommandKey() { return Current().command; }
bool AsyncShiftKey() { return Current().shift; }

StateProvider SetStateProvider(StateProvider provider) {
    return std::exchange(CurrentProvider(), std::move(provider));
}

}  // namespace platform::Keyboard
