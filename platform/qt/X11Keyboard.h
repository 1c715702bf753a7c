#pragma once
// What the X server can tell about the keyboard that Qt does not yet.
#include <optional>

class QWindow;

namespace platform {

// Whether the X server has given the keyboard to some other window than `window` (or
// one inside it): its input focus as it stands now, which Qt learns of only when it
// gets to the focus events queued for it. nullopt where this cannot be told: not on
// X11, or the server gave no answer.
std::optional<bool> KeyboardElsewhere(QWindow& window);

}  // namespace platform
