#include "platform/qt/X11Pointer.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>

#include "platform/qt/XcbReply.h"

namespace platform {

std::optional<bool> WindowManagerLetGo(QWindow& window) {
    xcb_connection_t* connection = XcbConnection();
    if (!connection) return std::nullopt;
    const auto own = static_cast<xcb_window_t>(window.winId());

    const XcbReply<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, own), nullptr));
    if (!pointer) return std::nullopt;
    if (pointer->mask & XCB_BUTTON_MASK_1) return false;

    // The button is up, but the window manager may not have handled its release yet:
    // it holds the pointer until it has. A grab of our own, given back at once, tells.
    // No event is asked for, and none reaches the window while it lasts.
    const XcbReply<xcb_grab_pointer_reply_t> grab(xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, own, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                         XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    if (!grab) return std::nullopt;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
        return true;
    }
    // Another client still holds it; anything else (the window not viewable, a frozen
    // pointer) is no sign of the window manager either way, and it has let go of the button.
    return grab->status != XCB_GRAB_STATUS_ALREADY_GRABBED;
}

}  // namespace platform
