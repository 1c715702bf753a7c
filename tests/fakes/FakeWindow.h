/*
 * Gives in-memory implementations of the platform window, native window, toolbar, buttons and
 * screen list. FakeWindow applies each setter exactly and appends it to its log. Its native
 * window, toolbar and buttons write to the same log by reference, so a single vector holds window
 * and native calls interleaved in call order. Tests set the public fields to shape what the code
 * under test reads. FakeScreens is the global screen list for its lifetime and restores the
 * previous list when destroyed, so instances must be destroyed in reverse order of creation.
 */
#pragma once
// A window, its native window with toolbar and standard buttons, and a screen list,
// all in memory. The window applies every assignment exactly and writes each
// assignment and native call, in order, to one log.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DesktopWindow.h"

namespace fakes {

using Log = std::vector<std::string>;

// %g keeps six significant digits: 600 gives "600" and 12.5 gives "12.5", but 1234567 gives
// "1.23457e+06".
inline std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// {100, 300, 600, 38} gives "(100,300,600,38)".
inline std::string RectText(const platform::Rect& r) {
    return "(" + Number(r.Left) + "," + Number(r.Top) + "," + Number(r.Width) + "," +
           Number(r.Height) + ")";
}

class FakeToolbar : public platform::NativeToolbar {
  public:
    explicit FakeToolbar(Log& log) : log_(log) {}
    // Bools are logged as 0 or 1, as in "toolbar.setShowsBaselineSeparator(0)".
    void setShowsBaselineSeparator(bool shows) override {
        showsBaselineSeparator = shows;
        log_.push_back("toolbar.setShowsBaselineSeparator(" + std::to_string(shows) + ")");
    }
    void setDisplayMode(int mode) override {
        displayMode = mode;
        log_.push_back("toolbar.setDisplayMode(" + std::to_string(mode) + ")");
    }
    bool showsBaselineSeparator = true;
    int displayMode = 0;

  private:
    // Refers to a log owned elsewhere, which must outlive this toolbar.
    Log& log_;
};

class FakeButton : public platform::NativeButton {
  public:
    // The kind is written into the log, as in "button2.setHidden(1)".
    FakeButton(Log& log, int kind) : log_(log), kind_(kind) {}
    void setHidden(bool h) override {
        hidden = h;
        log_.push_back("button" + std::to_string(kind_) + ".setHidden(" + std::to_string(h) + ")");
    }
    bool hidden = false;

  private:
    Log& log_;
    int kind_;
};

class FakeNativeWindow : public platform::NativeWindow {
  public:
    explicit FakeNativeWindow(Log& log) : log_(log) {
        // Only kinds 0, 1 and 2 exist; standardWindowButton returns null for any other.
        for (int kind : {0, 1, 2}) buttons.emplace(kind, std::make_unique<FakeButton>(log_, kind));
        toolbar_ = std::make_unique<FakeToolbar>(log_);
    }

    platform::NativeScreenId screen() const override { return onScreen; }
    void setTitleVisibility(int visibility) override {
        titleVisibility = visibility;
        log_.push_back("setTitleVisibility(" + std::to_string(visibility) + ")");
    }
    uint64_t styleMask() const override { return mask; }
    void setStyleMask(uint64_t m) override {
        mask = m;
        char text[40];
        // The longest text, "setStyleMask(0x" plus 16 hex digits and ")", is 32 characters plus
        // the terminator, which fits in 40.
        std::snprintf(text, sizeof text, "setStyleMask(0x%llx)",
                      static_cast<unsigned long long>(m));
        log_.push_back(text);
    }
    void setTitlebarAppearsTransparent(bool transparent) override {
        titlebarTransparent = transparent;
        log_.push_back("setTitlebarAppearsTransparent(" + std::to_string(transparent) + ")");
    }
    platform::NativeToolbar* toolbar() override { return toolbar_.get(); }
    platform::NativeButton* standardWindowButton(int kind) override {
        auto found = buttons.find(kind);
        return found == buttons.end() ? nullptr : found->second.get();
    }

    FakeToolbar* Toolbar() { return toolbar_.get(); }
    // After this, toolbar() returns null.
    void RemoveToolbar() { toolbar_.reset(); }
    // at throws std::out_of_range for a kind that was never created.
    FakeButton& Button(int kind) { return *buttons.at(kind); }

    platform::NativeScreenId onScreen = nullptr;
    int titleVisibility = 0;
    uint64_t mask = 0;
    bool titlebarTransparent = false;
    std::map<int, std::unique_ptr<FakeButton>> buttons;

  private:
    Log& log_;
    std::unique_ptr<FakeToolbar> toolbar_;
};

class FakeWindow : public platform::DesktopWindow {
  public:
    explicit FakeWindow(platform::Rect initial = {100, 300, 600, 38}) : bounds(initial) {}

    platform::Rect Bounds() const override { return bounds; }
    // Only whole-rectangle assignments go into assignedBounds; the single-edge setters only log.
    void SetBounds(const platform::Rect& r) override {
        bounds = r;
        assignedBounds.push_back(r);
        log.push_back("SetBounds" + RectText(r));
    }
    // The cast truncates toward zero: a Left of 100.7 reads as 100.
    int64_t Left() const override { return static_cast<int64_t>(bounds.Left); }
    void SetLeft(int64_t v) override {
        bounds.Left = static_cast<double>(v);
        log.push_back("SetLeft(" + std::to_string(v) + ")");
    }
    int64_t Top() const override { return static_cast<int64_t>(bounds.Top); }
    void SetTop(int64_t v) override {
        bounds.Top = static_cast<double>(v);
        log.push_back("SetTop(" + std::to_string(v) + ")");
    }
    int64_t Width() const override { return static_cast<int64_t>(bounds.Width); }
    void SetWidth(int64_t v) override {
        bounds.Width = static_cast<double>(v);
        log.push_back("SetWidth(" + std::to_string(v) + ")");
    }
    int64_t Height() const override { return static_cast<int64_t>(bounds.Height); }
    void SetHeight(int64_t v) override {
        bounds.Height = static_cast<double>(v);
        log.push_back("SetHeight(" + std::to_string(v) + ")");
    }
    int64_t MinimumWidth() const override { return minimumWidth; }
    int64_t MinimumHeight() const override { return minimumHeight; }
    bool Resizeable() const override { return resizeable; }
    // Setting hasHandle to false gives a window with no native handle.
    platform::NativeWindow* Handle() override { return hasHandle ? &native : nullptr; }
    int64_t FrameAboveTop() const override { return frameAbove; }

    platform::Rect bounds;
    int64_t minimumWidth = 0;
    int64_t minimumHeight = 0;
    bool resizeable = true;
    bool hasHandle = true;
    int64_t frameAbove = 0;  // a title bar or band above the bounds
    Log log;
    std::vector<platform::Rect> assignedBounds;
    // Declared after log so that log already exists when the native window and its parts take
    // references to it.
    FakeNativeWindow native{log};
};

// The attached screens. Installed as the platform's screen list while it lives.
class FakeScreens : public platform::ScreenList {
  public:
    // Keeps the list it replaces so the destructor can restore it.
    FakeScreens() { previous_ = platform::SetScreenList(this); }
    ~FakeScreens() override { platform::SetScreenList(previous_); }
    FakeScreens(const FakeScreens&) = delete;
    FakeScreens& operator=(const FakeScreens&) = delete;

    // A native screen object; only its address identifies it, whatever its frame.
    struct NativeScreen {
        platform::Screen frame;
    };

    // Adds a screen to both lists; returns its native identity.
    platform::NativeScreenId Add(platform::Screen available) {
        // Each native is held by unique_ptr, so the address returned as its identity stays valid
        // as the vector grows.
        natives_.push_back(std::make_unique<NativeScreen>(NativeScreen{available}));
        platformScreens.push_back(available);
        return natives_.back().get();
    }
    // A native screen the platform's list does not give.
    platform::NativeScreenId AddNativeOnly(platform::Screen frame) {
        // Absent from platformScreens, so ScreenAt never returns it, while NativeScreens does.
        natives_.push_back(std::make_unique<NativeScreen>(NativeScreen{frame}));
        return natives_.back().get();
    }

    // Lists natives in creation order, mixing those from Add and AddNativeOnly.
    std::vector<platform::NativeScreenId> NativeScreens() const override {
        std::vector<platform::NativeScreenId> ids;
        for (const auto& n : natives_) ids.push_back(n.get());
        return ids;
    }
    std::optional<platform::Screen> ScreenAt(int64_t index) const override {
        // With two screens, an index of -1 or 2 gives nullopt.
        if (index < 0 || static_cast<size_t>(index) >= platformScreens.size()) return std::nullopt;
        return platformScreens[static_cast<size_t>(index)];
    }

    // Public, so tests can change the platform's list without touching the natives.
    std::vector<platform::Screen> platformScreens;

  private:
    std::vector<std::unique_ptr<NativeScreen>> natives_;
    platform::ScreenList* previous_ = nullptr;
};

}  // namespace fakes
