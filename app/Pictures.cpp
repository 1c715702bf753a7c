/*
 * Each icon is loaded from the bundle once, into a function-local static, on its first call, and
 * every later call reuses it.
 */
#include "app/Pictures.h"

platform::Picture IconSetting() {
    static platform::BundlePicture picture("Icon-Setting.pdf");
    return picture.Get();
}

platform::Picture IconSettingDarkMode() {
    static platform::BundlePicture picture("Icon-Setting-DarkMode.pdf");
    return picture.Get();
}

platform::Picture IconSettingBack() {
    static platform::BundlePicture picture("Icon-Setting-Back.pdf");
    return picture.Get();
}
