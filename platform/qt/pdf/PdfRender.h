#pragma once
// Rendering a PDF page to pixels with Qt PDF. Only the build's raster tool and the PDF
// picture module use it: the program itself does not link Qt PDF.
#include <QImage>
#include <string>

namespace platform::pdf {

// The first page of the PDF at path, scale pixels per point (the page size rounded to
// whole pixels), transparent where nothing is drawn, its device pixel ratio set to
// scale. A null image when the file cannot be read or has no page.
QImage RenderFirstPage(const std::string& path, int scale);

}  // namespace platform::pdf
