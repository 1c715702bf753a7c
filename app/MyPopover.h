#pragma once
// The window's one message popover. Every Show builds a new popover from scratch and
// closes the previous one first, so at most one message is on screen. There is no
// timer: the message goes when the user interacts elsewhere, when the next message
// replaces it, or with the window.
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/Popover.h"

class QWidget;

class MyPopover {
  public:
    MyPopover();
    ~MyPopover();

    // A message at anchor: red when isError, else white (dark) or black (light), in the
    // system font at fontSize points. Content is 24 points wider than the text on the
    // left and 24 on the right (13 after a final "。"), 14 above and below.
    void Show(const std::string& message, QWidget* anchor, bool isError, double fontSize);
    void Close();
    // A message at rect of anchor, in the editor text area's font at fontSize points,
    // with 15-point side margins; coloured by appearance only.
    void Show(const std::string& message, QWidget* anchor, const QRect& rect, double fontSize);

    // What is shown now, for the window and for tests.
    platform::Popover* popover() const { return pw.get(); }
    QLabel* textField() const { return field_; }

    // Where the rect form takes its font's PostScript name from (the editor's text
    // area); the window sets it.
    std::function<std::string()> editorFontName;

  private:
    QWidget* MakeContent(const std::string& message, int fieldX, int extraWidth,
                         const QColor& color, const QFont& font);
    void Present(QWidget* content, QWidget* anchor, const QRect& rect);

    std::unique_ptr<platform::Popover> pw;
    QPointer<QWidget> vc;
    QPointer<QLabel> field_;
};
