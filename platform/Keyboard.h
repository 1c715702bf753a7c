#pragma once
// The keyboard's current modifier state at the moment of the call (not the state
// recorded with an event). Option is Alt; Command is Qt's ControlModifier (Ctrl
// here, the Command key on macOS). The application installs a provider that asks
// the window system; tests install their own.
#include <functional>

namespace platform::Keyboard {

struct Modifiers {
    bool option = false;
    bool command = false;
    bool shift = false;
};

using StateProvider = std::function<Modifiers()>;

bool AsyncOptionKey();
bool AsyncCommandKey();
bool AsyncShiftKey();

// Installs provider and returns the one it replaces; without one no key is held.
StateProvider SetStateProvider(StateProvider provider);

}  // namespace platform::Keyboard
