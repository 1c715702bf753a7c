#include "app/Window1.h"
#include "geometry/WindowEx.h"

void Window1::Reset() {
    // One property at a time: the top is taken from the height as the window has it
    // after the first step, which a minimum size may have changed.
    SetHeight(38);
    SetWidth(WindowEx::ScreenMaxWidth(*this) - 2);
    SetLeft(WindowEx::ScreenLimitLeft(*this) + 2);
    SetTop(WindowEx::ScreenLimitBottom(*this) - Height());
}
