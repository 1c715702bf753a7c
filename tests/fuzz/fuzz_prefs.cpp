// Arbitrary bytes as the preferences file: the store's load and every reader on
// every member, then the settings load and save with a fake window and screen.
// Nothing may crash, hang or leak, and the settings always end up filled.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/SpecialFolder.h"
#include "settings/Preferences.h"
#include "tests/fakes/FakeWindow.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
    ~Setup() {
        std::error_code error;
        fs::remove_all(root, error);
    }
    fs::path root;
    fs::path file;
    Setup() {
        // Memory-backed when there is such a folder: every save flushes its file to disk.
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "sorvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        platform::SpecialFolder::SetExecutableFileForTesting(root /
                                                             "Sorvane.app/Contents/MacOS/Sorvane");
        file = root / "config" / "Sorvane" / "Sorvane.pref";
        fs::create_directories(file.parent_path());
        // Pattern errors would show message boxes; none of the store's patterns may fail.
        platform::SetMsgBoxHandler([](const std::string& text) {
            std::fprintf(stderr, "unexpected message box: %s\n", text.c_str());
            std::abort();
        });
    }
};

void ReadEveryMember(const Preferences::PrefsClass& store) {
    if (!store.mPrefs.is_object()) std::abort();
    for (const auto& member : store.mPrefs.items()) {
        const std::string& key = member.key();
        if (!store.Has(key)) std::abort();
        const bool container = member.value().is_array() || member.value().is_object();
        try {
            store.GetArrayInteger(key);
            store.GetArrayString(key);
            store.GetArrayVariant(key);
            store.GetDictionary(key);
            if (!container) std::abort();
        } catch (const PreferenceTypeException&) {
            if (container) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    {
        std::ofstream out(setup.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    Preferences::PrefsClass store("Sorvane");
    if (store.Load()) ReadEveryMember(store);

    fakes::FakeScreens screens;
    fakes::FakeWindow window({100, 300, 600, 38});
    window.native.onScreen = screens.Add(platform::Screen{0, 25, 1440, 875});
    Preferences::Raed(window);
    if (Preferences::pFontName.empty() && !store.Has("FontName")) std::abort();
    if (Preferences::pModifiers.empty() && !store.Has("Modifiers")) std::abort();
    Preferences::Save();

    // What Save wrote must load back as an object.
    Preferences::PrefsClass again("Sorvane");
    if (!again.Load()) std::abort();
    return 0;
}
