#include "platform/ui/RefreshControl.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace platform {

RefreshControl::RefreshControl(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
}

void RefreshControl::beginRefreshing() {
    if (!refreshing_) {
        refreshing_ = true;
        emit refreshingChanged(true);
    }
}

void RefreshControl::endRefreshing() {
    if (refreshing_) {
        refreshing_ = false;
        emit refreshingChanged(false);
    }
}

void RefreshControl::follow(const QEvent& event, bool atTop) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        drag_ = {};
        pressY_.reset();
        if (atTop) {
            pressY_ = static_cast<const QMouseEvent&>(event).globalPosition().toPoint().y();
        }
        break;
    case QEvent::MouseMove:
        if (!atTop) {
            pressY_.reset();
        } else if (pressY_) {
            pullTo(drag_, static_cast<const QMouseEvent&>(event).globalPosition().toPoint().y() - *pressY_);
        }
        break;
    case QEvent::MouseButtonRelease:
        pressY_.reset();
        break;
    case QEvent::Wheel:
        followWheel(static_cast<const QWheelEvent&>(event), atTop);
        break;
    default:
        break;
    }
}

void RefreshControl::followWheel(const QWheelEvent& event, bool atTop) {
    // A mouse wheel reports no phases, so a pause ends its turn; a touchpad says where its scroll begins and
    // ends.
    const quint64 at = event.timestamp();
    const bool newTurn = !lastWheelAt_ || event.phase() == Qt::ScrollBegin || at < *lastWheelAt_ ||
                         at - *lastWheelAt_ > kWheelTurnGapMs;
    if (newTurn) {
        wheelTurn_ = {};
    }
    lastWheelAt_ = at;
    if (event.phase() == Qt::ScrollEnd) {
        lastWheelAt_.reset();
    }
    if (!atTop) {
        // Scrolling up to the top is not pulling yet.
        wheelTurn_.distance = 0;
        return;
    }
    // A wheel turned up at the top pulls as far as it would scroll.
    pullTo(wheelTurn_, wheelTurn_.distance + event.angleDelta().y());
}

void RefreshControl::pullTo(Pull& pull, int distance) {
    pull.distance = distance;
    if (distance >= kPullDistance && !pull.startedRefresh && !refreshing_) {
        pull.startedRefresh = true;
        beginRefreshing();
        emit refreshRequested();
    }
}

} // namespace platform
