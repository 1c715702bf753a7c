#include "platform/qt/QtFonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// macOS Japanese fonts by PostScript name, and the face that stands in for each.
struct StandIn {
    const char* postScriptName;
    const char* family;
    bool medium;
};
constexpr StandIn kStandIns[] = {
    {"HiraginoSans-W3", "Noto Sans CJK JP", false}, {"HiraKakuProN-W3", "Noto Sans CJK JP", false},
    {"HiraMinProN-W3", "Noto Serif CJK JP", false}, {"YuGo-Medium", "Noto Sans CJK JP", true},
    {"YuMin-Medium", "Noto Serif CJK JP", true},
};

class QtFontProvider final : public FontProvider {
  public:
    int activate(const std::filesystem::path& file, bool /*onlyLocal*/) override {
        // Qt's application fonts are this process's alone.
        return QFontDatabase::addApplicationFont(QString::fromStdString(file.string())) < 0 ? 1 : 0;
    }
    std::optional<FontDescriptor> fontWithName(const std::string& postScriptName,
                                               double size) override {
        return FontconfigFontProvider()->fontWithName(postScriptName, size);
    }
    FontDescriptor systemFontOfSize(double size) override {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        FontDescriptor font;
        font.family = system.family().toStdString();
        font.style = system.styleName().toStdString();
        font.pointSize = size;
        font.systemFont = true;
        return font;
    }
};

}  // namespace

int FontPixelsForPoints(double size) {
    if (!(size >= 1)) return 1;
    return static_cast<int>(std::lround(std::min(size, double{kLargestFontPixels})));
}

void SetFontPoints(QFont& font, double size) {
    if (!(size > 0)) return;
    font.setPixelSize(FontPixelsForPoints(size));
}

double FontPoints(const QFont& font) {
    if (font.pixelSize() > 0) return font.pixelSize();
    return QFontInfo(font).pixelSize();
}

void InstallQtFontProvider() {
    SetFontProvider(std::make_shared<QtFontProvider>());
}

std::optional<QFont> NearestInstalledFace(const std::string& postScriptName, double size) {
    for (const StandIn& standIn : kStandIns) {
        if (postScriptName != standIn.postScriptName) continue;
        const QString family = QString::fromLatin1(standIn.family);
        if (!QFontDatabase::hasFamily(family)) return std::nullopt;
        QFont font(family);
        // fontconfig lists a Medium weight twice: as the style Medium of the family and
        // as a family "<family> Medium" of its own, whose one style Regular Qt reports
        // at the regular weight. The style is the one that says what it is.
        const QString medium = QStringLiteral("Medium");
        if (standIn.medium && QFontDatabase::styles(family).contains(medium))
            font.setStyleName(medium);
        SetFontPoints(font, size);
        return font;
    }
    return std::nullopt;
}

QFont ToQFont(const FontDescriptor& descriptor) {
    QFont font = descriptor.systemFont ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                       : QFont(QString::fromStdString(descriptor.family));
    if (!descriptor.systemFont && !descriptor.style.empty())
        font.setStyleName(QString::fromStdString(descriptor.style));
    SetFontPoints(font, descriptor.pointSize);
    return font;
}

}  // namespace platform
