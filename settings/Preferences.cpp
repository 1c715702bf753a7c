/*
 * Holds the run's settings as globals and moves them between those globals and one PrefsClass
 * store. Raed creates the store, wipes the file when Option and Command are held, loads it, and
 * then fills each global from its key. The readers used for that fall back to the default on a
 * missing key or on a value of the wrong JSON type. Save sets the five keys back and writes the
 * file. SetDefault and DefaultWindowSize fill only the globals and never touch the store, so their
 * values reach the file only through Save.
 */
#include "settings/Preferences.h"

#include <cmath>
#include <limits>

#include "geometry/WindowEx.h"
#include "platform/Files.h"
#include "platform/Keyboard.h"
#include "platform/SpecialFolder.h"

namespace Preferences {

std::unique_ptr<PrefsClass> Prefs;
std::vector<int64_t> pWindowLTWH;
int64_t pFontSize = 0;
std::string pFontName;
bool pIsUseOldMethod = false;
std::string pModifiers;

namespace {

using Value = PrefsClass::Value;

// A stored number as an integer, toward zero, saturating; nullopt for any other type.
std::optional<int64_t> AsInteger(const Value& value) {
    // nlohmann counts unsigned numbers as integers too, so they are excluded here and clamped
    // below rather than wrapping when read as int64_t.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const uint64_t big = value.get<uint64_t>();
        constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        return static_cast<int64_t>(big > kMax ? kMax : big);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isnan(d)) return 0;
        // Anything at or beyond the limit saturates, since casting an out-of-range double to
        // int64_t is undefined; in between, the cast truncates, so -3.7 gives -3.
        constexpr double kLimit = 9223372036854775807.0;
        if (d >= kLimit) return std::numeric_limits<int64_t>::max();
        if (d <= -kLimit) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// A missing key and a non-numeric value both give fallback, so a stored "16" (a string) reads as
// the default size.
int64_t ReadInteger(const char* key, int64_t fallback) {
    if (!Prefs->Has(key)) return fallback;
    return AsInteger(Prefs->Get(key)).value_or(fallback);
}

std::string ReadString(const char* key, const std::string& fallback) {
    if (!Prefs->Has(key)) return fallback;
    const Value value = Prefs->Get(key);
    return value.is_string() ? value.get<std::string>() : fallback;
}

bool ReadBoolean(const char* key, bool fallback) {
    if (!Prefs->Has(key)) return fallback;
    const Value value = Prefs->Get(key);
    return value.is_boolean() ? value.get<bool>() : fallback;
}

bool StoredArray(const char* key) {
    return Prefs->Has(key) && Prefs->Get(key).is_array();
}

}  // namespace

void Initialize(const std::string& appName) {
    Prefs = std::make_unique<PrefsClass>(appName);
}

std::filesystem::path Folder() {
    return Prefs ? Prefs->Folder()
                 : PrefsClass(platform::SpecialFolder::ApplicationName()).Folder();
}

void Raed(platform::DesktopWindow& window) {
    const std::string name = platform::SpecialFolder::ApplicationName();
    Initialize(name);

    // Command is asked only while Option is held.
    if (platform::Keyboard::AsyncOptionKey() && platform::Keyboard::AsyncCommandKey()) {
        // Remove locates the file before deleting it; when the deletion works, Load below finds no
        // file and these defaults stand.
        Prefs->Remove();
        SetDefault(window);
    }

    bool loaded = false;
    try {
        loaded = Prefs->Load();
    } catch (const platform::IOException&) {
        // A file that exists but cannot be read: open with the defaults.
        loaded = false;
    }
    // On false the store still holds the empty object Initialize made, so every reader below takes
    // its fallback as well.
    if (!loaded) SetDefault(window);

    // GetArrayInteger would also accept an object, so the type is checked here first and anything
    // but an array gives the default rectangle.
    if (StoredArray(kWindowLTWH)) {
        pWindowLTWH = Prefs->GetArrayInteger(kWindowLTWH);
    } else {
        DefaultWindowSize(window);
    }
    pFontSize = ReadInteger(kFontSize, kDefaultFontSize);
    pFontName = ReadString(kFontName, kDefaultFontName);
    pIsUseOldMethod = ReadBoolean(kIsUseOldMethod, kDefaultIsUseOldMethod);
    pModifiers = ReadString(kModifiers, kDefaultModifiers);
}

void Save() {
    // Without Raed there is no store and no file to write; an exception from Write passes on to
    // the caller.
    if (!Prefs) return;
    Prefs->Set(kWindowLTWH, pWindowLTWH);
    Prefs->Set(kFontSize, pFontSize);
    Prefs->Set(kFontName, pFontName);
    Prefs->Set(kIsUseOldMethod, pIsUseOldMethod);
    Prefs->Set(kModifiers, pModifiers);
    Prefs->Write();
}

void SetDefault(platform::DesktopWindow& window) {
    DefaultWindowSize(window);
    pFontSize = kDefaultFontSize;
    pFontName = kDefaultFontName;
    pIsUseOldMethod = kDefaultIsUseOldMethod;
    pModifiers = kDefaultModifiers;
}

void DefaultWindowSize(platform::DesktopWindow& window) {
    // resize keeps any earlier values, but all four are overwritten below.
    pWindowLTWH.resize(4);
    pWindowLTWH[3] = kDefaultWindowHeight;
    pWindowLTWH[0] = WindowEx::ScreenLimitLeft(window);
    // The height is read after ScreenLimitBottom, which may have brought the window
    // up to its minimum size.
    const int64_t bottom = WindowEx::ScreenLimitBottom(window);
    // Example: a usable bottom of 900 and a window 38 high give a top of 862.
    pWindowLTWH[1] = bottom - window.Height();
    pWindowLTWH[2] = WindowEx::ScreenMaxWidth(window);
}

}  // namespace Preferences
