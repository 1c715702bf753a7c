#pragma once
#include "platform/qt/DesktopCanvas.h"

// The window's toolbar. It never gets buttons; the window has it so that its look can
// be set with the title bar's.
class MyToolbar : public platform::DesktopToolbar {
  public:
    using platform::DesktopToolbar::DesktopToolbar;
};
