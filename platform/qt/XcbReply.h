#pragma once
// An xcb reply, freed as xcb asks when it goes; the application's own X connection.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

namespace platform {

// The connection Qt's xcb platform talks over; null on any other platform.
inline xcb_connection_t* XcbConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

}  // namespace platform
