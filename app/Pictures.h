#pragma once
// The three looks of the picture at the left end of the strip, each loaded from the
// bundle on first use and kept; while a file gives no picture, every use tries again.
#include "platform/qt/Picture.h"

// Active window, light appearance.
platform::Picture IconSetting();
// Active window, dark appearance.
platform::Picture IconSettingDarkMode();
// Inactive window.
platform::Picture IconSettingBack();
