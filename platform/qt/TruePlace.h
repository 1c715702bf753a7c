#pragma once
// Keeps Qt's idea of where a top-level window lies true on X11.
//
// Qt learns a window's place from the ConfigureNotify events the X server sends, and for
// a real (not window-manager-sent) one it asks the server where the window now lies.
// Qt raises a tool window just before mapping it, which makes such an event; when Qt
// asks while a window manager is taking the window into its frame, the frame may not
// be in its place yet (Openbox makes it at (0, 0) and moves it afterwards), so Qt is
// told (0, 0). A window manager that then puts the frame where the window asked to be
// sees no move of the window and tells nothing, and Qt keeps the wrong place.
//
// A window manager maps the window once its frame is placed. So at each map of the
// window, this asks the server where the window lies and tells Qt the way a window
// manager does (a ConfigureNotify sent to the window), in order after every event
// Qt has seen before. Elsewhere than on X11 it does nothing.
#include <QAbstractNativeEventFilter>

class QWidget;

namespace platform {

class TruePlace : public QAbstractNativeEventFilter {
  public:
    explicit TruePlace(QWidget& window);
    ~TruePlace() override;
    TruePlace(const TruePlace&) = delete;
    TruePlace& operator=(const TruePlace&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    QWidget& window_;
};

}  // namespace platform
