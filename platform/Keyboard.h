#pragma once
// The modifier keys. Async* ask the keyboard's current state at the moment of the
// call, not the state recorded with an event: what start-up asks, before any event
// has come. A key event carries its own Modifiers, those held when the key was
// pressed (DesktopTextArea's KeyDown). Option is Alt; Command is Qt's
// ControlModifier (Ctrl here, the Command key on macOS). The application installs a
// provider that asks the window system; tests install their own.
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
