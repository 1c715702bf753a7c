#pragma once
// What the X server can tell about the pointer that Qt does not.
#include <optional>

class QWindow;

namespace platform {

// Whether a window manager has let go of a move or resize it took over from `window`:
// the left button is up and no client holds the pointer any more. A window manager
// places the window for the last time before it lets the pointer go, so once this
// holds, where the X server has the window is where the gesture left it. nullopt
// where this cannot be told: not on X11, or the server gave no answer.
std::optional<bool> WindowManagerLetGo(QWindow& window);

}  // namespace platform
