#pragma once
// Test helpers that change process-wide menu state for one scope and put back what
// was there: the application's menu bar (the widget tests run on the program's App,
// which installs its own) and the localised-string lookup.
#include <memory>
#include <utility>

#include "platform/Localization.h"
#include "platform/MenuItem.h"

namespace fakes {

class ScopedApplicationMenuBar {
  public:
    explicit ScopedApplicationMenuBar(std::shared_ptr<platform::DesktopMenuBar> bar)
        : previous_(platform::ApplicationMenuBar()) {
        platform::SetApplicationMenuBar(std::move(bar));
    }
    ~ScopedApplicationMenuBar() { platform::SetApplicationMenuBar(previous_); }
    ScopedApplicationMenuBar(const ScopedApplicationMenuBar&) = delete;
    ScopedApplicationMenuBar& operator=(const ScopedApplicationMenuBar&) = delete;

  private:
    std::shared_ptr<platform::DesktopMenuBar> previous_;
};

class ScopedLocalizationLookup {
  public:
    explicit ScopedLocalizationLookup(platform::LocalizationLookup lookup)
        : previous_(platform::SetLocalizationLookup(std::move(lookup))) {}
    ~ScopedLocalizationLookup() { platform::SetLocalizationLookup(std::move(previous_)); }
    ScopedLocalizationLookup(const ScopedLocalizationLookup&) = delete;
    ScopedLocalizationLookup& operator=(const ScopedLocalizationLookup&) = delete;

  private:
    platform::LocalizationLookup previous_;
};

}  // namespace fakes
