#include "platform/qt/Timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

namespace platform {
namespace {
CallLaterScheduler& Installed() {
    static CallLaterScheduler scheduler;
    return scheduler;
}
}  // namespace

void CallLater(int milliseconds, DeferredCall callback) {
    if (!callback) return;
    if (Installed()) {
        Installed()(milliseconds, std::move(callback));
        return;
    }
    // Tied to the application object, so nothing runs once it is gone.
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(callback));
}

CallLaterScheduler SetCallLaterScheduler(CallLaterScheduler scheduler) {
    return std::exchange(Installed(), std::move(scheduler));
}

}  // namespace platform
