/*
 * Sends each message to one replaceable handler kept in a static; while none is installed, the
 * text goes to stderr followed by a newline.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {
MsgBoxHandler& CurrentHandler() {
    static MsgBoxHandler handler;
    return handler;
}
}  // namespace

void MsgBox(const std::string& text) {
    if (const auto& handler = CurrentHandler()) {
        handler(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

MsgBoxHandler SetMsgBoxHandler(MsgBoxHandler handler) {
    return std::exchange(CurrentHandler(), std::move(handler));
}

}  // namespace platform
