#include "platform/ui/RefreshControl.h"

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

void RefreshControl::pulled(int distance) {
    if (distance >= kPullDistance && !refreshing_) {
        beginRefreshing();
        emit refreshRequested();
    }
}

} // namespace platform
