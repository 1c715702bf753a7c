// The invisible-character table from hostile bundle files: the first input byte picks
// the default mapping text or the bundle mapping file, the rest is the file. Loading,
// writing the per-user copy and making the layout must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/MessageBox.h"
#include "tests/fakes/TempBundle.h"
#include "text/Invisible.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TempBundle bundle;
    static const bool quiet = [] {
        platform::SetMsgBoxHandler([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;

    const bool asXML = data[0] & 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::filesystem::remove(bundle.resources() / "InvisiblesMapping.xml");
    std::filesystem::remove(bundle.resources() / "DefaultInvisibleCharMapping.txt");
    bundle.writeResource(asXML ? "InvisiblesMapping.xml" : "DefaultInvisibleCharMapping.txt",
                         bytes);

    Invisible::ResetForTesting();
    Invisible::makeMappingDictionary();
    const auto layout = Invisible::makeNewNSLayoutManager();
    // Every mapping is one character, and the six resets are always there.
    if (layout->invisibleCharMappings().size() < 6) __builtin_trap();
    for (const auto& [codePoint, substitute] : layout->invisibleCharMappings()) {
        if (substitute.empty() || substitute.size() > 4) __builtin_trap();
    }
    return 0;
}
