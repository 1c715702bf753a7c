// Bundle pictures: drawn from the rasters the build renders, rendered from the PDF by
// the plug-in module only when a picture has no raster, kept once loaded, looked for
// again while missing.
#include <gtest/gtest.h>

#include <QLibrary>
#include <filesystem>
#include <fstream>

#include "platform/Files.h"
#include "platform/qt/PdfPictureModule.h"
#include "platform/qt/Picture.h"
#include "platform/qt/PictureFile.h"
#include "tests/fakes/TempBundle.h"

namespace {

namespace fs = std::filesystem;

const char* const kPictures[] = {"Icon-Setting.pdf", "Icon-Setting-DarkMode.pdf",
                                 "Icon-Setting-Back.pdf"};

// A bundle of the test's own, filled from the built one on request.
class PictureBundle : public TempBundle {
  public:
    // The PDF as the source ships it.
    void CopyPdf(const std::string& name) const {
        fs::copy_file(fs::path(SORVANE_SOURCE_RESOURCES) / name, resources() / name,
                      fs::copy_options::overwrite_existing);
    }
    // The rasters the build rendered from it.
    void CopyRasters(const std::string& name) const {
        for (int scale : platform::kPictureScales) {
            const std::string raster = platform::PictureRasterName(name, scale);
            fs::copy_file(fs::path(SORVANE_BUNDLE_RESOURCES) / raster, resources() / raster,
                          fs::copy_options::overwrite_existing);
        }
    }
    void CopyModule() const {
        fs::create_directories(PlugIns());
        fs::copy_file(SORVANE_PDF_PICTURE_MODULE, PlugIns() / platform::kPdfPictureModuleName,
                      fs::copy_options::overwrite_existing);
    }
    fs::path PlugIns() const { return root / "Sorvane.app/Contents/PlugIns"; }
};

// The gear as every picture draws it: 15 x 20 points, empty corners, its ring drawn.
void ExpectTheGear(const QImage& image, int scale) {
    EXPECT_EQ(image.size(), QSize(15 * scale, 20 * scale));
    EXPECT_EQ(image.devicePixelRatio(), scale);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0);
    const QPoint ring(image.width() / 2 + image.width() / 5, image.height() / 2);
    EXPECT_EQ(qAlpha(image.pixel(ring)), 255);
}

// Largest difference of any channel between two images of the same size.
int LargestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (x.size() != y.size()) return 256;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

TEST(BundlePicture, IsLookedForUntilFoundThenKept) {
    PictureBundle bundle;
    platform::BundlePicture picture("Icon-Setting.pdf");
    EXPECT_EQ(picture.Get(), nullptr);
    EXPECT_EQ(picture.Get(), nullptr);

    bundle.CopyRasters("Icon-Setting.pdf");
    const platform::Picture first = picture.Get();
    ASSERT_NE(first, nullptr);
    for (int scale : platform::kPictureScales)
        fs::remove(bundle.resources() / platform::PictureRasterName("Icon-Setting.pdf", scale));
    EXPECT_EQ(picture.Get(), first);
}

TEST(BundlePicture, TheBuildsRastersAreThePdfsAtEachDensity) {
    // Rendered through the module here, from the same PDF: the rasters in the bundle
    // are that rendering, not a stale or foreign picture.
    PictureBundle bundle;
    bundle.CopyModule();
    for (const char* name : kPictures) {
        SCOPED_TRACE(name);
        bundle.CopyRasters(name);
        const platform::Picture fromRasters = platform::LoadBundlePicture(name);
        ASSERT_NE(fromRasters, nullptr);
        for (int scale : platform::kPictureScales)
            fs::remove(bundle.resources() / platform::PictureRasterName(name, scale));
        bundle.CopyPdf(name);
        const platform::Picture fromPdf = platform::LoadBundlePicture(name);
        ASSERT_NE(fromPdf, nullptr);

        ASSERT_EQ(fromRasters->Representations().size(), std::size(platform::kPictureScales));
        ASSERT_EQ(fromPdf->Representations().size(), std::size(platform::kPictureScales));
        EXPECT_EQ(fromRasters->Size(), QSizeF(15, 20));
        for (size_t i = 0; i < std::size(platform::kPictureScales); ++i) {
            const int scale = platform::kPictureScales[i];
            SCOPED_TRACE(scale);
            ExpectTheGear(fromRasters->Representations()[i], scale);
            EXPECT_EQ(
                LargestDifference(fromRasters->Representations()[i], fromPdf->Representations()[i]),
                0);
        }
    }
}

TEST(BundlePicture, WithoutRastersThePdfIsRenderedByTheModuleOrNothingIsShown) {
    PictureBundle bundle;
    bundle.CopyPdf("Icon-Setting.pdf");
    platform::BundlePicture picture("Icon-Setting.pdf");
    // No module in this bundle: no picture, and no error.
    EXPECT_EQ(picture.Get(), nullptr);

    bundle.CopyModule();
    const platform::Picture rendered = picture.Get();
    ASSERT_NE(rendered, nullptr);
    EXPECT_EQ(rendered->ForDevicePixelRatio(1).size(), QSize(15, 20));
    EXPECT_EQ(rendered->ForDevicePixelRatio(2).size(), QSize(30, 40));

    // A file that is no PDF, or is empty, renders to nothing.
    bundle.writeResource("Broken.pdf", "not a pdf");
    bundle.writeResource("Empty.pdf", "");
    EXPECT_EQ(platform::LoadBundlePicture("Broken.pdf"), nullptr);
    EXPECT_EQ(platform::LoadBundlePicture("Empty.pdf"), nullptr);
}

TEST(BundlePicture, ADamagedRasterIsPassedOver) {
    PictureBundle bundle;
    bundle.CopyRasters("Icon-Setting.pdf");
    const std::string oneX = platform::PictureRasterName("Icon-Setting.pdf", 1);
    const std::string bytes = *platform::ReadFile(bundle.resources() / oneX);
    bundle.writeResource(oneX, bytes.substr(0, bytes.size() - 1));
    // The 2x raster still gives the picture, at its own density.
    const platform::Picture picture = platform::LoadBundlePicture("Icon-Setting.pdf");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->Representations().size(), 1u);
    EXPECT_EQ(picture->ForDevicePixelRatio(1).devicePixelRatio(), 2);
    EXPECT_EQ(picture->Size(), QSizeF(15, 20));
}

TEST(PictureFile, RoundTripsAndRefusesWhatIsNoWholeRaster) {
    QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(2, 1, qPremultiply(qRgba(0, 0, 255, 128)));
    const std::string bytes = platform::EncodePictureRaster(image, 2);
    ASSERT_EQ(bytes.size(), 20u + 3 * 2 * 4);
    // Pixels are stored R, G, B, A whatever the machine's byte order.
    EXPECT_EQ(bytes.substr(20, 4), std::string("\xFF\x00\x00\xFF", 4));

    const auto decoded = platform::DecodePictureRaster(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->devicePixelRatio(), 2);
    EXPECT_EQ(LargestDifference(*decoded, image), 0);

    auto withU32 = [&](size_t at, uint32_t value) {
        std::string changed = bytes;
        for (int i = 0; i < 4; ++i) changed[at + i] = static_cast<char>(value >> (8 * i));
        return changed;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"header only", bytes.substr(0, 20)},
        {"one byte short", bytes.substr(0, bytes.size() - 1)},
        {"one byte over", bytes + "x"},
        {"other magic", "SVPIXEL2" + bytes.substr(8)},
        {"zero width", withU32(8, 0)},
        {"width beyond the pixels", withU32(8, 4)},
        {"huge height", withU32(12, 0x40000000)},
        {"zero scale", withU32(16, 0)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(platform::DecodePictureRaster(c.bytes).has_value()) << c.what;
}

}  // namespace
