#pragma once
// An xcb reply, freed as xcb asks when it goes.
#include <cstdlib>
#include <memory>

namespace platform {

struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

}  // namespace platform
