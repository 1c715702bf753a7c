#include "platform/qt/QtFonts.h"

#include <QFontDatabase>
#include <QString>

namespace platform {
namespace {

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

void InstallQtFontProvider() {
    SetFontProvider(std::make_shared<QtFontProvider>());
}

QFont ToQFont(const FontDescriptor& descriptor) {
    QFont font = descriptor.systemFont ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                       : QFont(QString::fromStdString(descriptor.family));
    if (!descriptor.systemFont && !descriptor.style.empty())
        font.setStyleName(QString::fromStdString(descriptor.style));
    if (descriptor.pointSize > 0) font.setPointSizeF(descriptor.pointSize);
    return font;
}

}  // namespace platform
