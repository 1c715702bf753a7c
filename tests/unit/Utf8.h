#pragma once
// Writing test texts by code point: U8(U"\u304B\u3099") is clearer than escaped bytes.
#include <string>
#include <string_view>

#include "platform/Utf8.h"

inline std::string U8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) out += platform::EncodeUtf8(c);
    return out;
}
