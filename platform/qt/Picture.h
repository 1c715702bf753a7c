#pragma once
// Pictures loaded from the application bundle's Resources folder. A PDF is rendered
// once, at a few times its page size, so it stays sharp on high-density screens and
// when drawn into a larger rectangle.
#include <QImage>
#include <memory>
#include <string>

namespace platform {

// A loaded picture; shared, never changed after loading.
using Picture = std::shared_ptr<const QImage>;

// The picture in the bundle file name, or nullptr when the file is missing or cannot
// be rendered.
Picture LoadBundlePicture(const std::string& fileName);

// The PDF file at path rendered from its first page; nullptr when that fails.
Picture LoadPdfPicture(const std::string& path);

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
