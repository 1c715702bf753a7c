/*
 * A message is laid out as a QLabel inside a plain container widget, sized to the text plus fixed
 * margins, and handed to a transient platform Popover that is shown against an edge of a rectangle
 * of the anchor. Both Show forms close any current popover first and build everything anew through
 * MakeContent and Present. Close tears down the popover and clears the guarded pointers, and the
 * destructor calls it, so no popover outlives the object.
 */
#include "app/MyPopover.h"

#include <QApplication>
#include <QLabel>

#include "platform/qt/Appearance.h"
#include "platform/qt/DesktopTextArea.h"
#include "platform/qt/QtFonts.h"

namespace {

constexpr int kErrorFieldX = 24;
constexpr int kRectFieldX = 15;
constexpr int kVerticalMargin = 14;

bool EndsWithIdeographicFullStop(const std::string& message) {
    static const std::string kFullStop = "\xE3\x80\x82";  // 。
    return message.size() >= kFullStop.size() &&
           message.compare(message.size() - kFullStop.size(), kFullStop.size(), kFullStop) == 0;
}

QColor AppearanceTextColor() {
    return platform::IsDarkMode() ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace

MyPopover::MyPopover() = default;
MyPopover::~MyPopover() {
    Close();
}

QWidget* MyPopover::MakeContent(const std::string& message, int fieldX, int extraWidth,
                                const QColor& color, const QFont& font) {
    auto* content = new QWidget;
    auto* field = new QLabel(content);
    // The 10 by 10 size is provisional. adjustSize below replaces it and keeps the x and y origin.
    field->setGeometry(fieldX, kVerticalMargin, 10, 10);
    field->setAutoFillBackground(false);
    field->setFrameShape(QFrame::NoFrame);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setTextFormat(Qt::PlainText);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, color);
    field->setPalette(palette);
    field->setFont(font);
    field->setAlignment(Qt::AlignCenter);
    field->setText(QString::fromStdString(message));
    field->adjustSize();  // fit the field to its text, keeping its origin
    // For example, a 100 by 20 label in the error form gives a 148 by 48 content: 24 left, 24
    // right and 14 above and below.
    content->resize(field->width() + extraWidth, field->height() + 2 * kVerticalMargin);
    field_ = field;
    return content;
}

void MyPopover::Present(QWidget* content, QWidget* anchor, const QRect& rect) {
    vc = content;
    pw = std::make_unique<platform::Popover>();
    pw->animates = true;
    pw->setContentView(content);
    pw->behavior = platform::Popover::Transient;
    pw->showRelativeToRect(rect, anchor, platform::Popover::MaxYEdge);
}

void MyPopover::Show(const std::string& message, QWidget* anchor, bool isError, double fontSize) {
    // A non-null pw means a popover is on screen, so it is closed before its replacement is built.
    if (pw) Close();
    const QColor color = isError ? QColor(Qt::red) : AppearanceTextColor();
    QFont font = QApplication::font();
    platform::SetFontPoints(font, fontSize);
    // With the field at x 24, an extra of 37 leaves a 13-point right margin and an extra of 48
    // leaves 24.
    const int extra = EndsWithIdeographicFullStop(message) ? 37 : 48;
    QWidget* content = MakeContent(message, kErrorFieldX, extra, color, font);
    // Without an anchor the rectangle is empty. Its width is then set to the content's width
    // either way.
    QRect rect = anchor ? anchor->rect() : QRect();
    rect.setWidth(content->width());
    Present(content, anchor, rect);
}

void MyPopover::Show(const std::string& message, QWidget* anchor, const QRect& rect,
                     double fontSize) {
    if (pw) Close();
    // When no font source is set, the application font is used. The point size is applied
    // afterwards in both cases.
    QFont font = editorFontName ? platform::DesktopTextArea::ResolveFont(editorFontName(), fontSize)
                                : QApplication::font();
    platform::SetFontPoints(font, fontSize);
    QWidget* content =
        MakeContent(message, kRectFieldX, 2 * kRectFieldX, AppearanceTextColor(), font);
    Present(content, anchor, rect);
}

void MyPopover::Close() {
    if (!pw) return;
    pw->performClose();
    // The popover is released only after performClose. The content and label pointers are cleared
    // so that stale widgets are not reachable.
    pw.reset();
    vc = nullptr;
    field_ = nullptr;
}
