#pragma once
// The simple modal message box with one text. Code below the window layer calls
// MsgBox; the application installs a handler that shows a real box, and tests
// install one that records what would have been shown.
#include <functional>
#include <string>

namespace platform {

using MsgBoxHandler = std::function<void(const std::string& text)>;

// Shows text through the installed handler (without one: written to stderr).
void MsgBox(const std::string& text);

// Installs handler and returns the one it replaces. An empty handler restores the default.
MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler);

// The platform's line-end text, as messages join their parts with it.
inline constexpr const char* kEndOfLine = "\n";

}  // namespace platform
