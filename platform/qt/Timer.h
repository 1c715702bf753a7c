#pragma once
// Deferred calls: a callback run once on the user-interface thread after a delay.
// Tests may put a scheduler of their own in place of Qt's timer to see what is
// scheduled and run it when they choose.
#include <functional>

namespace platform {

using DeferredCall = std::function<void()>;
using CallLaterScheduler = std::function<void(int milliseconds, DeferredCall callback)>;

// Runs callback once, milliseconds from now, from the event loop.
void CallLater(int milliseconds, DeferredCall callback);

// Installs scheduler in place of the timer and returns the one it replaces; an empty
// scheduler restores the timer.
CallLaterScheduler SetCallLaterScheduler(CallLaterScheduler scheduler);

}  // namespace platform
