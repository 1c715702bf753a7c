#pragma once
// Holds the given modifier keys, as the keyboard's current state reports them, while
// it lives.
#include "platform/Keyboard.h"

class HeldKeys {
  public:
    explicit HeldKeys(bool option, bool command, bool shift = false) {
        platform::Keyboard::Modifiers held;
        held.option = option;
        held.command = command;
        held.shift = shift;
        previous_ = platform::Keyboard::SetStateProvider([held] { return held; });
    }
    ~HeldKeys() { platform::Keyboard::SetStateProvider(previous_); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

  private:
    platform::Keyboard::StateProvider previous_;
};
