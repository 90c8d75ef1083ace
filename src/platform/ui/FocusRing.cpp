#include "platform/ui/FocusRing.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

namespace platform {

namespace {
constexpr int kRingWidth = 2;
const QColor kRingColour(0x2f, 0x80, 0xed);
} // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    qApp->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget == this || widget->window() != window())
        return false;
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        follow(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ? widget : nullptr);
    } else if (widget == target_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                     event->type() == QEvent::Hide)) {
        place();
    }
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
    const QRect around(target_->mapTo(window(), QPoint(0, 0)), target_->size());
    setGeometry(around.adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth));
    show();
    raise();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRingColour, kRingWidth));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

} // namespace platform
