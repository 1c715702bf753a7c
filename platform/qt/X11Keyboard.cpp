#include "platform/qt/X11Keyboard.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

#include "platform/qt/XcbReply.h"

namespace platform {

std::optional<bool> KeyboardElsewhere(QWindow& window) {
    xcb_connection_t* connection = XcbConnection();
    if (!connection) return std::nullopt;
    const auto own = static_cast<xcb_window_t>(window.winId());

    const XcbReply<xcb_get_input_focus_reply_t> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!focus) return std::nullopt;
    // PointerRoot sends the keys to whichever window is under the pointer: no answer.
    if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT) return std::nullopt;
    // The focus may be on a window inside ours; up from it to the root, ours or not.
    // None gives the keyboard to no window.
    xcb_window_t at = focus->focus;
    while (at != XCB_NONE) {
        if (at == own) return false;
        const XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr));
        if (!tree) return std::nullopt;
        if (tree->parent == XCB_NONE || tree->parent == at) break;
        at = tree->parent;
    }
    return true;
}

}  // namespace platform
