// Bundle pictures: rendered from the PDFs, kept once loaded, looked for again while
// missing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "platform/SpecialFolder.h"
#include "platform/qt/Picture.h"

namespace {

namespace fs = std::filesystem;

// A bundle of its own for one test: Sorvane.app/Contents/{MacOS,Resources}.
class TemporaryBundle {
  public:
    TemporaryBundle() {
        root_ = fs::path(dir_.path().toStdString()) / "Sorvane.app" / "Contents";
        fs::create_directories(root_ / "MacOS");
        fs::create_directories(Resources());
        previous_ = platform::SpecialFolder::ExecutableFile();
        platform::SpecialFolder::SetExecutableFileForTesting(root_ / "MacOS" / "Sorvane");
    }
    ~TemporaryBundle() { platform::SpecialFolder::SetExecutableFileForTesting(previous_); }
    fs::path Resources() const { return root_ / "Resources"; }
    void Copy(const std::string& name) const {
        fs::copy_file(fs::path(SORVANE_SOURCE_RESOURCES) / name, Resources() / name,
                      fs::copy_options::overwrite_existing);
    }

  private:
    QTemporaryDir dir_;
    fs::path root_;
    fs::path previous_;
};

TEST(BundlePicture, IsLookedForUntilFoundThenKept) {
    TemporaryBundle bundle;
    platform::BundlePicture picture("Icon-Setting.pdf");
    EXPECT_EQ(picture.Get(), nullptr);
    EXPECT_EQ(picture.Get(), nullptr);

    bundle.Copy("Icon-Setting.pdf");
    const platform::Picture first = picture.Get();
    ASSERT_NE(first, nullptr);
    fs::remove(bundle.Resources() / "Icon-Setting.pdf");
    EXPECT_EQ(picture.Get(), first);
}

TEST(BundlePicture, RendersTheGlyphSharplyAtThePagesSize) {
    TemporaryBundle bundle;
    for (const char* name :
         {"Icon-Setting.pdf", "Icon-Setting-DarkMode.pdf", "Icon-Setting-Back.pdf"}) {
        SCOPED_TRACE(name);
        bundle.Copy(name);
        const platform::Picture p = platform::LoadBundlePicture(name);
        ASSERT_NE(p, nullptr);
        // 15 x 20 points, rendered at more than one pixel per point.
        EXPECT_EQ(p->deviceIndependentSize().toSize(), QSize(15, 20));
        EXPECT_GT(p->width(), 15);
        // Corners are empty, the gear's ring is drawn.
        EXPECT_EQ(qAlpha(p->pixel(0, 0)), 0);
        const QPoint ring(p->width() / 2 + p->width() / 5, p->height() / 2);
        EXPECT_EQ(qAlpha(p->pixel(ring)), 255);
    }
}

TEST(BundlePicture, AFileThatIsNoPdfGivesNoPicture) {
    TemporaryBundle bundle;
    std::ofstream(bundle.Resources() / "Icon-Setting.pdf") << "not a pdf";
    EXPECT_EQ(platform::LoadBundlePicture("Icon-Setting.pdf"), nullptr);
    std::ofstream(bundle.Resources() / "Empty.pdf");
    EXPECT_EQ(platform::LoadBundlePicture("Empty.pdf"), nullptr);
}

}  // namespace
