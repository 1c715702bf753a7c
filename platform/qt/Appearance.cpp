#include "platform/qt/Appearance.h"

#include <QGuiApplication>
#include <QPalette>
#include <utility>

namespace platform {
namespace {
std::optional<bool>& Forced() {
    static std::optional<bool> forced;
    return forced;
}
}  // namespace

bool IsDarkMode() {
    if (Forced()) return *Forced();
    const QPalette palette = QGuiApplication::palette();
    // Compare the window's text with its background rather than testing one colour
    // against a threshold: themes with mid-grey backgrounds still decide correctly.
    return palette.color(QPalette::WindowText).lightness() >
           palette.color(QPalette::Window).lightness();
}

RGBAColor SystemPinkColor() {
    return IsDarkMode() ? kSystemPinkDark : kSystemPink;
}

std::optional<bool> SetDarkModeForTesting(std::optional<bool> dark) {
    return std::exchange(Forced(), dark);
}

}  // namespace platform
