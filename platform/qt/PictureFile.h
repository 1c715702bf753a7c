#pragma once
// Picture rasters as the build writes them into the bundle: ready-to-draw pixels, so
// that showing a picture costs one small file read and no image decoder.
//
// Layout (integers little-endian):
//   8 bytes  "SVPIXEL1"
//   4 bytes  width in pixels
//   4 bytes  height in pixels
//   4 bytes  scale: pixels per point (1 for ordinary screens, 2 for high-density ones)
//   then height rows of width pixels, top row first, each pixel R, G, B, A with the
//   colour premultiplied by A (QImage::Format_RGBA8888_Premultiplied, byte order
//   independent of the machine).
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The raster file name of a picture file at a scale: "Icon.pdf", 2 -> "Icon@2x.rgba".
std::string PictureRasterName(const std::string& pictureFileName, int scale);

// The file's bytes as an image whose device pixel ratio is its scale; nullopt when
// the bytes are not a whole raster of this layout.
std::optional<QImage> DecodePictureRaster(std::string_view bytes);

// The bytes of a raster for image at scale (the image is converted to the layout's
// pixel format).
std::string EncodePictureRaster(const QImage& image, int scale);

}  // namespace platform
