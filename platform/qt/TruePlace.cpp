#include "platform/qt/TruePlace.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

#include "platform/qt/XcbReply.h"

namespace platform {

namespace {

// Tells the window where it lies, as a window manager does after moving it: a
// ConfigureNotify from the server's own view of it. When the server cannot say (the
// window has gone meanwhile) nothing is told, and Qt keeps what it has.
void TellPlace(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Both questions go out before either answer is awaited: one round trip.
    const xcb_get_geometry_cookie_t size = xcb_get_geometry(connection, window);
    const xcb_translate_coordinates_cookie_t place =
        xcb_translate_coordinates(connection, window, root, 0, 0);
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, size, nullptr));
    const XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(connection, place, nullptr));
    if (!geometry || !origin) return;

    // The event is 32 bytes on the wire, whatever its structure's size.
    char buffer[32] = {};
    auto* event = reinterpret_cast<xcb_configure_notify_event_t*>(buffer);
    event->response_type = XCB_CONFIGURE_NOTIFY;
    event->event = window;
    event->window = window;
    event->above_sibling = XCB_NONE;
    event->x = origin->dst_x;
    event->y = origin->dst_y;
    event->width = geometry->width;
    event->height = geometry->height;
    event->border_width = geometry->border_width;
    event->override_redirect = 0;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, buffer);
    xcb_flush(connection);
}

}  // namespace

TruePlace::TruePlace(QWidget& window) : window_(window) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TruePlace::~TruePlace() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TruePlace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY) return false;
    const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
    // The window's own map, not a child's (without creating a native window here).
    const WId own = window_.internalWinId();
    if (!own || map->window != own || map->event != own) return false;
    if (xcb_connection_t* connection = XcbConnection()) TellPlace(connection, map->window);
    return false;
}

}  // namespace platform
