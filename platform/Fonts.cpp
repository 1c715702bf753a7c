/*
 * Looks fonts up through fontconfig and routes the public font calls through one replaceable
 * provider. Installed holds the process's provider, which is the shared fontconfig one until
 * SetFontProvider swaps it. Each fontconfig method calls FcInit first and destroys every pattern,
 * object set and font set it creates. Describe copies strings out, so a returned FontDescriptor
 * holds no fontconfig memory.
 */
#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <utility>

namespace platform {
namespace {

// The pattern's first string for object, or "" when it has none; the text is copied so that it
// outlives the pattern.
std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// Fields the pattern lacks stay empty, pointSize is the size asked for, and systemFont stays
// false.
FontDescriptor Describe(FcPattern* pattern, double size) {
    FontDescriptor font;
    font.postScriptName = PatternString(pattern, FC_POSTSCRIPT_NAME);
    font.family = PatternString(pattern, FC_FAMILY);
    font.style = PatternString(pattern, FC_STYLE);
    font.file = PatternString(pattern, FC_FILE);
    font.pointSize = size;
    return font;
}

class Fontconfig final : public FontProvider {
  public:
    // Returns 0 on success, 1 when fontconfig cannot start, and 2 when it will not add the file.
    int activate(const std::filesystem::path& file, bool /*onlyLocal*/) override {
        // Application fonts of fontconfig belong to this process alone, so every
        // activation is local.
        if (!FcInit()) return 1;
        const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
        return FcConfigAppFontAddFile(nullptr, name) ? 0 : 2;
    }

    std::optional<FontDescriptor> fontWithName(const std::string& postScriptName,
                                               double size) override {
        if (postScriptName.empty() || !FcInit()) return std::nullopt;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                           reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
        FcObjectSet* objects =
            FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, FC_FILE, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        std::optional<FontDescriptor> found;
        // fontconfig compares PostScript names loosely (case, spaces); the name must be
        // the font's own.
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            if (PatternString(fonts->fonts[i], FC_POSTSCRIPT_NAME) == postScriptName)
                found = Describe(fonts->fonts[i], size);
        }
        // FcFontList may yield null, so only a list that exists is destroyed.
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return found;
    }

    FontDescriptor systemFontOfSize(double size) override {
        // These fields are set before FcInit so that, when fontconfig cannot start, the caller
        // still gets a sans-serif system font of the requested size.
        FontDescriptor font;
        font.pointSize = size;
        font.systemFont = true;
        font.family = "sans-serif";
        if (!FcInit()) return font;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            font = Describe(match, size);
            // Describe leaves systemFont false, so it is set again here.
            font.systemFont = true;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return font;
    }
};

std::shared_ptr<FontProvider>& Installed() {
    // The provider is created on first use and kept until exit; returning a reference lets
    // SetFontProvider replace it in place.
    static std::shared_ptr<FontProvider> provider = FontconfigFontProvider();
    return provider;
}

}  // namespace

std::shared_ptr<FontProvider> FontconfigFontProvider() {
    static const auto provider = std::make_shared<Fontconfig>();
    return provider;
}

int FontActivate(const std::filesystem::path& file, bool onlyLocal) {
    return Installed()->activate(file, onlyLocal);
}

std::optional<FontDescriptor> FontWithName(const std::string& postScriptName, double size) {
    return Installed()->fontWithName(postScriptName, size);
}

FontDescriptor SystemFontOfSize(double size) {
    return Installed()->systemFontOfSize(size);
}

std::shared_ptr<FontProvider> SetFontProvider(std::shared_ptr<FontProvider> provider) {
    // Null means the default, so Installed never holds null and the free functions call through it
    // without a check.
    if (!provider) provider = FontconfigFontProvider();
    return std::exchange(Installed(), std::move(provider));
}

}  // namespace platform
