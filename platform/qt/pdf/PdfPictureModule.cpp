// The PDF picture module: loaded by the program (platform/qt/Picture.cpp) only for a
// picture whose rasters are missing from the bundle.
#include "platform/qt/PdfPictureModule.h"

#include <QtGlobal>
#include <type_traits>

#include "platform/qt/pdf/PdfRender.h"

extern "C" Q_DECL_EXPORT bool SorvaneRenderPdfPicture(const char* path, int scale, QImage* image) {
    static_assert(
        std::is_same_v<decltype(&SorvaneRenderPdfPicture), platform::RenderPdfPictureFunction>);
    if (!path || !image) return false;
    *image = platform::pdf::RenderFirstPage(path, scale);
    return !image->isNull();
}
