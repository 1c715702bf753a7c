#include "platform/qt/pdf/PdfRender.h"

#include <QPainter>
#include <QPdfDocument>
#include <QString>

namespace platform::pdf {
namespace {
// The page is rendered finer than needed and then scaled down with smooth filtering,
// the way a picture drawn into a smaller rectangle is scaled: the small gear keeps
// crisp, evenly weighted edges, which a direct rendering at 1x blurs.
constexpr int kRenderScale = 4;
}  // namespace

QImage RenderFirstPage(const std::string& path, int scale) {
    if (scale < 1) return {};
    QPdfDocument document;
    if (document.load(QString::fromStdString(path)) != QPdfDocument::Error::None) return {};
    if (document.pageCount() < 1) return {};
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty()) return {};
    const QImage fine = document.render(0, (points * kRenderScale).toSize());
    if (fine.isNull()) return {};

    QImage image((points * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(image.rect()), fine);
    }
    image.setDevicePixelRatio(scale);
    return image;
}

}  // namespace platform::pdf
