#pragma once
// A canvas that shows a backdrop picture scaled into its rectangle and reports mouse
// presses. It is transparent: outside the picture the window's background shows.
#include <QWidget>
#include <functional>

#include "platform/qt/Picture.h"

namespace platform {

class DesktopCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit DesktopCanvas(QWidget* parent = nullptr);

    // (canvas, x, y) in the canvas's coordinates; true claims the rest of the press.
    std::function<bool(DesktopCanvas& canvas, int x, int y)> MouseDown;

    const Picture& Backdrop() const { return backdrop_; }
    // A different picture repaints the canvas; the same one changes nothing.
    void SetBackdrop(Picture picture);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    Picture backdrop_;
};

// The window's toolbar. It never holds buttons and takes no room: its only users set
// its look, which is remembered here.
class DesktopToolbar : public QWidget {
    Q_OBJECT
  public:
    explicit DesktopToolbar(QWidget* parent = nullptr);

    bool ShowsBaselineSeparator() const { return showsBaselineSeparator_; }
    void SetShowsBaselineSeparator(bool shows) { showsBaselineSeparator_ = shows; }
    int DisplayMode() const { return displayMode_; }
    void SetDisplayMode(int mode) { displayMode_ = mode; }

  private:
    bool showsBaselineSeparator_ = true;
    int displayMode_ = 0;
};

}  // namespace platform
