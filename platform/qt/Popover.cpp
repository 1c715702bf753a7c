/*
 * Shows content in a borderless tool-tip frame beside a rectangle. Each show closes the previous
 * frame, builds a new one, moves the content into it at its current size and places it on the
 * screen's usable area. A transient popover then closes through an application-wide event filter.
 * Closing hands the content back unparented, so the frame, deleted on close, never takes the
 * content with it.
 */
#include "platform/qt/Popover.h"

#include <QApplication>
#include <algorithm>
#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace platform {
namespace {

// Gap between the positioning rectangle and the popover, where an arrow would sit.
constexpr int kGap = 4;

QFrame* MakeFrame(QWidget* parentWindow) {
    // A tool-tip window: shown without activation and never given the keyboard.
    auto* frame = new QFrame(parentWindow, Qt::ToolTip | Qt::FramelessWindowHint |
                                               Qt::WindowDoesNotAcceptFocus);
    frame->setAttribute(Qt::WA_ShowWithoutActivating);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return frame;
}

}  // namespace

Popover::Popover() = default;

Popover::~Popover() {
    performClose();
    delete content_;
}

void Popover::setContentView(QWidget* content) {
    // Setting the same widget again keeps it; a different one deletes the old.
    if (content_ && content_ != content) delete content_;
    content_ = content;
}

bool Popover::isShown() const { return frame_ && frame_->isVisible(); }

QPoint Popover::placement(const QRect& r, QSize size, int edge, const QRect& screen) const {
    // With a null screen rectangle every place counts as fitting.
    auto fits = [&](QPoint p) { return screen.isNull() || screen.contains(QRect(p, size)); };
    const QPoint below(r.left(), r.bottom() + 1 + kGap);
    const QPoint above(r.left(), r.top() - kGap - size.height());
    const QPoint right(r.right() + 1 + kGap, r.top());
    const QPoint left(r.left() - kGap - size.width(), r.top());
    QPoint preferred = below, opposite = above;
    switch (edge) {
        case MinYEdge: preferred = above, opposite = below; break;
        case MaxXEdge: preferred = right, opposite = left; break;
        case MinXEdge: preferred = left, opposite = right; break;
        default: break;
    }
    // The opposite edge wins only when it fits and the preferred one does not. A 200x100 popover
    // below a rectangle spanning 700 to 719 would need y 724 to 823 on a screen ending at 799, so
    // it goes above, at 700-4-100 = 596.
    QPoint chosen = fits(preferred) || !fits(opposite) ? preferred : opposite;
    if (!screen.isNull()) {
        // Keep it on the screen sideways as far as it can be.
        chosen.setX(std::max(screen.left(), std::min(chosen.x(), screen.right() + 1 - size.width())));
    }
    return chosen;
}

void Popover::showRelativeToRect(const QRect& rect, QWidget* view, int preferredEdge) {
    performClose();
    if (!view || !content_) return;
    viewWindow_ = view->window();
    frame_ = MakeFrame(viewWindow_);
    const QSize size = content_->size();
    content_->setParent(frame_);
    // The size is read before reparenting and then fixed, so the layout cannot change what is
    // shown.
    content_->setFixedSize(size);
    frame_->layout()->addWidget(content_);
    content_->show();
    frame_->setFixedSize(size);

    const QRect global(view->mapToGlobal(rect.topLeft()), rect.size());
    QScreen* screen = view->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    frame_->move(placement(global, size, preferredEdge, available));
    if (animates) frame_->setWindowOpacity(1.0);
    frame_->show();

    if (behavior == Transient) {
        qApp->installEventFilter(this);
    }
}

void Popover::performClose() {
    // qApp is null when no application object exists.
    if (qApp) qApp->removeEventFilter(this);
    if (frame_) {
        // The content stays ours, ready to be shown again; the frame goes.
        if (content_ && content_->parentWidget() == frame_) {
            content_->hide();
            content_->setParent(nullptr);
        }
        frame_->close();
        frame_ = nullptr;
    }
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    if (!frame_) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (!frame_->geometry().contains(press->globalPosition().toPoint())) performClose();
            break;
        }
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Close:
        case QEvent::WindowDeactivate:
            if (watched == viewWindow_) performClose();
            break;
        case QEvent::ApplicationDeactivate:
            performClose();
            break;
        default:
            break;
    }
    // Never consumes an event, so a press outside still reaches its target after closing the
    // popover.
    return false;
}

}  // namespace platform
