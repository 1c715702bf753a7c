#include "platform/qt/Picture.h"

#include <QPdfDocument>
#include <QString>

#include "platform/SpecialFolder.h"

namespace platform {
namespace {
// Pixels rendered per point of the page.
constexpr double kRenderScale = 4.0;
}  // namespace

Picture LoadPdfPicture(const std::string& path) {
    QPdfDocument document;
    if (document.load(QString::fromStdString(path)) != QPdfDocument::Error::None) return nullptr;
    if (document.pageCount() < 1) return nullptr;
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty()) return nullptr;
    const QSize pixels = (points * kRenderScale).toSize();
    QImage image = document.render(0, pixels);
    if (image.isNull()) return nullptr;
    image.setDevicePixelRatio(kRenderScale);
    return std::make_shared<const QImage>(std::move(image));
}

Picture LoadBundlePicture(const std::string& fileName) {
    return LoadPdfPicture((SpecialFolder::Resources() / fileName).string());
}

}  // namespace platform

namespace platform {

Picture BundlePicture::Get() {
    if (!loaded_) loaded_ = LoadBundlePicture(fileName_);
    return loaded_;
}

}  // namespace platform
