/*
 * Holds what the bar shows for one screen. Every setter except setBackButtonTitle emits changed,
 * which makes a showing bar refresh. Item widgets stay parented to the owning screen and hidden
 * until a bar borrows them.
 */
#include "platform/ui/NavigationItem.h"

namespace platform {

NavigationItem::NavigationItem(QWidget* owner) : QObject(owner), owner_(owner) {}

void NavigationItem::setTitle(const QString& title) {
    title_ = title;
    emit changed();
}

void NavigationItem::setTitleView(QWidget* view) {
    adopt(titleView_, view);
}

void NavigationItem::setLeftItem(QWidget* item) {
    adopt(leftItem_, item);
}

void NavigationItem::setRightItem(QWidget* item) {
    adopt(rightItem_, item);
}

void NavigationItem::setHidesBackButton(bool hidden) {
    hidesBackButton_ = hidden;
    emit changed();
}

void NavigationItem::takeBack(QWidget* item) {
    if (!item) {
        return;
    }
    item->hide();
    // The widget is reparented only when it sits elsewhere, for example in the bar.
    if (item->parentWidget() != owner_) {
        item->setParent(owner_);
    }
}

void NavigationItem::adopt(QPointer<QWidget>& slot, QWidget* widget) {
    if (slot == widget) {
        return;
    }
    if (slot) {
        // Setting the same widget again does nothing and emits nothing. A replaced widget is
        // queued for deletion.
        slot->deleteLater();
    }
    slot = widget;
    takeBack(widget);
    emit changed();
}

} // namespace platform
