// Build tool: renders a picture PDF into the rasters the program draws, one file per
// density, into a folder.
//
//     render_picture_rasters <picture.pdf> <output-folder>
//
// Writes <output-folder>/<name>@1x.rgba and @2x.rgba (platform/qt/PictureFile.h).
// Exit status 0 on success; 1 with a message when the PDF cannot be rendered or a file
// cannot be written.
#include <QCoreApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/Picture.h"
#include "platform/qt/PictureFile.h"
#include "platform/qt/pdf/PdfRender.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <picture.pdf> <output-folder>\n", argv[0]);
        return 1;
    }
    const std::filesystem::path pdf = argv[1];
    const std::filesystem::path folder = argv[2];
    for (int scale : platform::kPictureScales) {
        const QImage image = platform::pdf::RenderFirstPage(pdf.string(), scale);
        if (image.isNull()) {
            std::fprintf(stderr, "%s: cannot render %s\n", argv[0], pdf.c_str());
            return 1;
        }
        const std::filesystem::path out =
            folder / platform::PictureRasterName(pdf.filename().string(), scale);
        const std::string bytes = platform::EncodePictureRaster(image, scale);
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], out.c_str());
            return 1;
        }
    }
    return 0;
}
