#include "platform/ui/PopoverController.h"

#include "platform/ui/FillParent.h"
#include "platform/ui/Screen.h"

#include <QFrame>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace platform {

namespace {
// The gap between the panel and the view it points at.
constexpr int kArrowGap = 8;
} // namespace

PopoverController::PopoverController(Screen* content) : content_(content), panel_(new QFrame(this)) {
    panel_->setObjectName(QStringLiteral("popoverPanel"));
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    content_->setParent(panel_);
    layout->addWidget(content_);
}

void PopoverController::presentFromView(QWidget* anchor, bool animated) {
    anchor_ = anchor;
    panel_->setStyleSheet(
        QStringLiteral("#popoverPanel { background: %1; border: none; border-radius: 6px; }")
            .arg(tintColor_.name()));
    setParent(anchor->window());
    FillParent::attach(this);
    content_->loadViewIfNeeded();
    content_->beginAppearanceTransition(true, animated);
    presented_ = true;
    place();
    show();
    raise();
    content_->endAppearanceTransition();
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!presented_) {
        return;
    }
    presented_ = false;
    content_->beginAppearanceTransition(false, animated);
    hide();
    content_->endAppearanceTransition();
    emit dismissed();
    deleteLater();
}

QRect PopoverController::panelGeometry() const {
    return panel_->geometry();
}

void PopoverController::place() {
    if (!parentWidget()) {
        return;
    }
    const QRect area = parentWidget()->rect().marginsRemoved(
        QMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin));
    QRect target(area.topLeft(), contentSize_.boundedTo(area.size()));
    if (anchor_) {
        const QRect anchorRect(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
        target.moveLeft(anchorRect.center().x() - target.width() / 2);
        target.moveTop(anchorRect.bottom() + kArrowGap);
        if (target.bottom() > area.bottom()) {
            target.moveBottom(anchorRect.top() - kArrowGap);
        }
    }
    target.moveLeft(std::clamp(target.left(), area.left(), area.right() + 1 - target.width()));
    target.moveTop(std::clamp(target.top(), area.top(), area.bottom() + 1 - target.height()));
    panel_->setGeometry(target);
}

void PopoverController::mousePressEvent(QMouseEvent* event) {
    if (!panel_->geometry().contains(event->position().toPoint())) {
        dismissPopoverAnimated(true);
        return;
    }
    QWidget::mousePressEvent(event);
}

void PopoverController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

QList<PopoverController*> PopoverController::presentedIn(QWidget* window) {
    QList<PopoverController*> popovers;
    for (auto* popover : window->findChildren<PopoverController*>(Qt::FindDirectChildrenOnly)) {
        if (popover->presented_) {
            popovers.append(popover);
        }
    }
    return popovers;
}

} // namespace platform
