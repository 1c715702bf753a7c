#pragma once
// Fonts by PostScript name, and fonts activated from a file for this process only.
//
// The default provider asks fontconfig, which knows every installed font's PostScript
// name. The Qt application installs a provider (platform/qt/QtFonts.h) that activates
// font files through Qt's font database, so that Qt can draw with them as well.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A font at a size, as a font lookup found it. Drawing code turns it into a font of
// its toolkit by family and style; systemFont marks the user-interface font.
struct FontDescriptor {
    std::string postScriptName;
    std::string family;
    std::string style;
    std::filesystem::path file;
    // One point is one logical pixel, as in the window's geometry.
    double pointSize = 0;
    bool systemFont = false;

    bool operator==(const FontDescriptor&) const = default;
};

class FontProvider {
  public:
    virtual ~FontProvider() = default;
    // Makes the fonts of file available by name; 0 when that worked, else an error code.
    virtual int activate(const std::filesystem::path& file, bool onlyLocal) = 0;
    // The font with that PostScript name at size, or nullopt when there is none.
    virtual std::optional<FontDescriptor> fontWithName(const std::string& postScriptName,
                                                       double size) = 0;
    virtual FontDescriptor systemFontOfSize(double size) = 0;
};

// The provider backed by fontconfig's current configuration.
std::shared_ptr<FontProvider> FontconfigFontProvider();

// Through the installed provider (fontconfig when none is installed).
int FontActivate(const std::filesystem::path& file, bool onlyLocal);
std::optional<FontDescriptor> FontWithName(const std::string& postScriptName, double size);
FontDescriptor SystemFontOfSize(double size);

// Installs provider and returns the one it replaces; nullptr restores fontconfig.
std::shared_ptr<FontProvider> SetFontProvider(std::shared_ptr<FontProvider> provider);

}  // namespace platform
