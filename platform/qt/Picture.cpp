/*
 * Builds a bundle picture. The rasters for each density are read and decoded first. Only when none
 * of them yields an image is the plug-in module loaded to render the PDF at each density.
 * PictureImage keeps its images sorted by density so a lookup can scan upward, and BundlePicture
 * caches the first non-null result.
 */
#include "platform/qt/Picture.h"

#include <QLibrary>
#include <QString>
#include <algorithm>

#include "platform/Files.h"
#include "platform/SpecialFolder.h"
#include "platform/qt/PdfPictureModule.h"
#include "platform/qt/PictureFile.h"

namespace platform {

PictureImage::PictureImage(std::vector<QImage> representations)
    : representations_(std::move(representations)) {
    // Sorted coarsest first, so ForDevicePixelRatio can return the first match; stable, so images
    // of equal ratio keep the order they were given in.
    std::stable_sort(representations_.begin(), representations_.end(),
                     [](const QImage& a, const QImage& b) {
                         return a.devicePixelRatio() < b.devicePixelRatio();
                     });
}

const QImage& PictureImage::ForDevicePixelRatio(qreal ratio) const {
    // With ratios 1 and 2, a request for 1.5 gets the 2x image, and a request for 3 falls through
    // to the last, finest one. back() relies on the vector never being empty, which
    // LoadBundlePicture ensures.
    for (const QImage& image : representations_)
        if (image.devicePixelRatio() >= ratio) return image;
    return representations_.back();
}

namespace {

std::vector<QImage> ReadRasters(const std::string& fileName) {
    std::vector<QImage> found;
    for (int scale : kPictureScales) {
        std::optional<std::string> bytes;
        try {
            bytes = ReadFile(SpecialFolder::Resources() / PictureRasterName(fileName, scale));
        } catch (const IOException&) {
            // Unreadable counts as missing.
        }
        // A missing or undecodable density is skipped, so a bundle with only the @2x raster still
        // gives a picture.
        if (!bytes) continue;
        if (auto image = DecodePictureRaster(*bytes)) found.push_back(std::move(*image));
    }
    return found;
}

// The PDF rendered by the plug-in module, at every density; empty when the module or
// the rendering fails. The module stays loaded once it is (looked for again only when
// the bundle is another one, as in tests).
std::vector<QImage> RenderWithModule(const std::string& fileName) {
    static QLibrary module;
    static RenderPdfPictureFunction render = nullptr;
    const QString modulePath =
        QString::fromStdString((SpecialFolder::PlugIns() / kPdfPictureModuleName).string());
    // Resolves again when nothing has been found yet or the PlugIns path has changed. A failed
    // resolve leaves render null, so the next call tries again.
    if (!render || module.fileName() != modulePath) {
        module.setFileName(modulePath);
        render =
            reinterpret_cast<RenderPdfPictureFunction>(module.resolve(kRenderPdfPictureSymbol));
        if (!render) return {};
    }
    const std::string path = (SpecialFolder::Resources() / fileName).string();
    std::vector<QImage> rendered;
    for (int scale : kPictureScales) {
        QImage image;
        // An image that stays null counts as a failed density even when render reports success.
        if (render(path.c_str(), scale, &image) && !image.isNull())
            rendered.push_back(std::move(image));
    }
    return rendered;
}

}  // namespace

Picture LoadBundlePicture(const std::string& fileName) {
    std::vector<QImage> representations = ReadRasters(fileName);
    if (representations.empty()) representations = RenderWithModule(fileName);
    if (representations.empty()) return nullptr;
    return std::make_shared<const PictureImage>(std::move(representations));
}

Picture BundlePicture::Get() {
    if (!loaded_) loaded_ = LoadBundlePicture(fileName_);
    return loaded_;
}

}  // namespace platform
