#pragma once
// Pictures loaded from the application bundle's Resources folder.
//
// A picture is named by its PDF file ("Icon-Setting.pdf"). The build renders each PDF
// into rasters beside it, one per screen density (PictureFile.h), and those are what
// the program reads: a few kilobytes, no decoder. Only when a picture has no raster at
// all is its PDF rendered, by a module in the bundle's PlugIns folder that is loaded
// then and not before (it brings the PDF library and what that needs). Without the
// module, or when rendering fails, there is no picture.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One picture at one size in points, with pixels for one or more screen densities.
class PictureImage {
  public:
    // Each image's device pixel ratio says the density it is for. Never empty.
    explicit PictureImage(std::vector<QImage> representations);
    explicit PictureImage(QImage image) : PictureImage(std::vector<QImage>{std::move(image)}) {}

    // The size in points.
    QSizeF Size() const { return representations_.front().deviceIndependentSize(); }
    // The pixels to draw on a screen of that device pixel ratio: the first density
    // that is at least as fine, else the finest there is.
    const QImage& ForDevicePixelRatio(qreal ratio) const;
    const std::vector<QImage>& Representations() const { return representations_; }

  private:
    std::vector<QImage> representations_;  // coarsest first
};

// A loaded picture; shared, never changed after loading.
using Picture = std::shared_ptr<const PictureImage>;

// The densities the build renders, in pixels per point.
inline constexpr int kPictureScales[] = {1, 2};

// The picture the bundle file fileName names, as the class comment says; nullptr when
// there is none.
Picture LoadBundlePicture(const std::string& fileName);

}  // namespace platform

namespace platform {

// A bundle picture loaded on first use and handed out for the rest of the run. While
// loading gives nothing, every use tries again, so a file that appears later is found.
class BundlePicture {
  public:
    explicit BundlePicture(std::string fileName) : fileName_(std::move(fileName)) {}
    Picture Get();
    const std::string& FileName() const { return fileName_; }

  private:
    std::string fileName_;
    Picture loaded_;
};

}  // namespace platform
