#pragma once
// The interface of the PDF picture module (platform/qt/pdf/), which the program loads
// only to render a picture that has no raster in the bundle.
class QImage;

namespace platform {

// The module's file in the bundle's PlugIns folder.
inline constexpr const char* kPdfPictureModuleName = "SorvanePdfPicture.so";
// Its one entry point, exported unmangled.
inline constexpr const char* kRenderPdfPictureSymbol = "SorvaneRenderPdfPicture";

// Renders the first page of the PDF at path with scale pixels per point into image
// (its device pixel ratio set to scale); false when the file cannot be rendered.
using RenderPdfPictureFunction = bool (*)(const char* path, int scale, QImage* image);

}  // namespace platform
