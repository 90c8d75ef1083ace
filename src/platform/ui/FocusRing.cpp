/*
 * Draws a rounded outline over the widget that got the keyboard focus from Tab or Shift+Tab in the
 * ring's own window. An event filter on the whole application does three things. It tracks whether
 * Tab is held in tabbing_. On each focus-in it picks the target or clears it. It re-places the
 * ring when the target, or a widget that contains it, moves, resizes or hides. place() sets the
 * ring's geometry in window coordinates, and paintEvent strokes the outline.
 */
#include "platform/ui/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace platform {

namespace {
constexpr int kRingWidth = 2;
const QColor kRingColour(0x2f, 0x80, 0xed);
} // namespace

// The ring lets clicks through and never takes focus itself. It stays hidden until follow() gives
// it a visible target, and the filter on qApp sees the events of every object in the program.
FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    qApp->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Events of other windows and of the ring itself are ignored.
    if (!widget || widget == this || widget->window() != window())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Qt also gives the focus "by Tab" when it passes it on from a widget that is hidden: only the keys
        // themselves count.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            tabbing_ = event->type() == QEvent::KeyPress;
        break;
    }
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool byTab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        // A focus from a click or from the program passes null, which hides the ring.
        follow(tabbing_ && byTab ? widget : nullptr);
        break;
    }
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
        // The widget, or a panel it lies in, moved or went.
        if (target_ && (widget == target_ || widget->isAncestorOf(target_)))
            place();
        break;
    default:
        break;
    }
    // The ring only watches, so every event still reaches its widget.
    return false;
}

void FocusRing::follow(QWidget* widget) {
    target_ = widget;
    place();
}

void FocusRing::place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    // The ring is a child of the window, so the target's origin is mapped into window coordinates.
    // For example, a 100x30 target at (10, 20) gives a ring at (8, 18) that is 104x34.
    const QRect around(target_->mapTo(window(), QPoint(0, 0)), target_->size());
    setGeometry(around.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth));
    show();
    // Raising keeps the ring above sibling widgets added after it.
    raise();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRingColour, kRingWidth));
    // The 2-pixel pen is centred on the path, so it is inset by 1 to keep the whole stroke inside
    // the ring's rectangle.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

} // namespace platform
