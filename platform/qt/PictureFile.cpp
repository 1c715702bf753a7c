/*
 * Converts between QImage and the raster layout. Little-endian integers are read and written byte
 * by byte, so the result does not depend on the machine's byte order. Decoding rejects anything
 * that is not exactly one whole raster before it allocates or copies pixels.
 */
#include "platform/qt/PictureFile.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

constexpr std::string_view kMagic = "SVPIXEL1";
constexpr size_t kHeaderSize = 20;
// Far beyond any picture of the strip; keeps a damaged header from asking for gigabytes.
constexpr uint32_t kMaxSide = 4096;
constexpr QImage::Format kFormat = QImage::Format_RGBA8888_Premultiplied;

uint32_t ReadU32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    // Byte at+3 ends up most significant, so the bytes 0x40 0x00 0x00 0x00 read as 64. Callers
    // stay inside the 20-byte header already checked.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

void AppendU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string PictureRasterName(const std::string& pictureFileName, int scale) {
    const size_t dot = pictureFileName.rfind('.');
    const std::string stem =
        dot == std::string::npos ? pictureFileName : pictureFileName.substr(0, dot);
    return stem + "@" + std::to_string(scale) + "x.rgba";
}

std::optional<QImage> DecodePictureRaster(std::string_view bytes) {
    if (bytes.size() < kHeaderSize || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    const uint32_t width = ReadU32(bytes, 8);
    const uint32_t height = ReadU32(bytes, 12);
    const uint32_t scale = ReadU32(bytes, 16);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || scale == 0 ||
        scale > 16)
        return std::nullopt;
    const size_t rowBytes = size_t{width} * 4;
    // The size must match exactly: a 3x2 raster is 20 + 12*2 = 44 bytes, and one byte more or less
    // rejects it. The side limit keeps rowBytes*height far below overflow.
    if (bytes.size() != kHeaderSize + rowBytes * height) return std::nullopt;
    QImage image(static_cast<int>(width), static_cast<int>(height), kFormat);
    if (image.isNull()) return std::nullopt;
    const char* pixels = bytes.data() + kHeaderSize;
    // Copies row by row through scanLine, so the copy does not rely on the image's row stride.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(image.scanLine(static_cast<int>(y)), pixels + rowBytes * y, rowBytes);
    // The ratio makes deviceIndependentSize give points: 64 pixels at scale 2 are 32 points wide.
    image.setDevicePixelRatio(scale);
    return image;
}

std::string EncodePictureRaster(const QImage& image, int scale) {
    const QImage pixels = image.convertToFormat(kFormat);
    std::string out(kMagic);
    AppendU32(out, static_cast<uint32_t>(pixels.width()));
    AppendU32(out, static_cast<uint32_t>(pixels.height()));
    AppendU32(out, static_cast<uint32_t>(scale));
    const size_t rowBytes = static_cast<size_t>(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        out.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    return out;
}

}  // namespace platform
