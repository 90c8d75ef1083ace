/*
 * Shows a screen in a framed panel beside an anchor widget inside that widget's window, and
 * dismisses it on Escape or on a press that lands outside it. presentFromView reparents the
 * controller to the anchor's window, installs an application-wide event filter and places the
 * panel. eventFilter then re-places the panel when the window resizes and dismisses it when
 * isOutside judges that a press landed beneath it. dismissPopoverAnimated removes the filter,
 * hands focus back only if the popover held it, emits dismissed and schedules the controller's
 * deletion. presented_ guards both the filter and a second dismissal.
 */
#include "platform/ui/PopoverController.h"

#include "platform/ui/OverlayInputGuard.h"
#include "platform/ui/Screen.h"

#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace platform {

namespace {
// The gap between the panel and the view it points at.
constexpr int kArrowGap = 8;
} // namespace

PopoverController::PopoverController(Screen* content) : content_(content), panel_(new QFrame(this)) {
    panel_->setObjectName(QStringLiteral("popoverPanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    auto* layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(0, 0, 0, 0);
    // Parenting the content to the panel means it is deleted along with the controller.
    content_->setParent(panel_);
    layout->addWidget(content_);
    setFocusPolicy(Qt::StrongFocus);
}

void PopoverController::presentFromView(QWidget* anchor, bool animated) {
    anchor_ = anchor;
    // The style sheet is set again on every presentation, so a tint set after construction still
    // takes effect.
    panel_->setStyleSheet(
        QStringLiteral("#popoverPanel { background: %1; border: none; border-radius: 6px; }")
            .arg(tintColor_.name()));
    QWidget* window = anchor->window();
    // Focus is recorded before setFocus below takes it, so that dismissal can hand it back.
    focusBefore_ = window->focusWidget();
    setParent(window);
    // The window's resizes and the presses anywhere in it.
    QCoreApplication::instance()->installEventFilter(this);
    content_->loadViewIfNeeded();
    content_->beginAppearanceTransition(true, animated);
    presented_ = true;
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    content_->endAppearanceTransition();
}

void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!presented_) {
        return;
    }
    // This is read before hide(), which moves focus away from a hidden focused widget.
    const bool hadFocus = OverlayInputGuard::holdsFocus(this);
    presented_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    content_->beginAppearanceTransition(false, animated);
    hide();
    content_->endAppearanceTransition();
    if (hadFocus) {
        OverlayInputGuard::giveFocusBack(focusBefore_);
    }
    emit dismissed();
    // Deletion is deferred, so a dismissal made from inside eventFilter or keyPressEvent returns
    // without touching a deleted object.
    deleteLater();
}

QRect PopoverController::panelGeometry() const {
    return geometry();
}

void PopoverController::place() {
    if (!parentWidget()) {
        return;
    }
    const QRect area = parentWidget()->rect().marginsRemoved(
        QMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin));
    // For example, a 400x300 window gives an area at (8,8) of 384x284, so a 180x140 panel fits.
    // Under an anchor centred at x 380 its left edge would be 290, and the clamp below lowers that
    // to 391+1-180 = 212.
    QRect target(area.topLeft(), contentSize_.boundedTo(area.size()));
    if (anchor_) {
        const QRect anchorRect(anchor_->mapTo(parentWidget(), QPoint(0, 0)), anchor_->size());
        target.moveLeft(anchorRect.center().x() - target.width() / 2);
        target.moveTop(anchorRect.bottom() + kArrowGap);
        // If the panel would overflow below, it flips above the anchor; the clamps that follow
        // keep it inside the area even if that overflows too.
        if (target.bottom() > area.bottom()) {
            target.moveBottom(anchorRect.top() - kArrowGap);
        }
    }
    target.moveLeft(std::clamp(target.left(), area.left(), area.right() + 1 - target.width()));
    target.moveTop(std::clamp(target.top(), area.top(), area.bottom() + 1 - target.height()));
    setGeometry(target);
}

bool PopoverController::isOutside(QObject* receiver) const {
    QWidget* window = parentWidget();
    if (!window || !receiver->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(receiver);
    if (widget->window() != window) {
        return false;
    }
    if (widget == window) {
        return true;
    }
    // The window's child that holds the widget: this panel, or something stacked under or over it.
    while (widget->parentWidget() != window) {
        widget = widget->parentWidget();
    }
    const QObjectList& stack = window->children();
    // Only siblings earlier in the window's child list than the controller count as outside. A
    // later one, such as an alert raised over it, does not dismiss it.
    return widget != this && stack.indexOf(widget) < stack.indexOf(this);
}

bool PopoverController::eventFilter(QObject* watched, QEvent* event) {
    if (!presented_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parentWidget()) {
            place();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The press goes on to where it landed.
        if (isOutside(watched)) {
            dismissPopoverAnimated(true);
        }
        break;
    default:
        break;
    }
    // Always returning false lets every press still reach the widget it landed on.
    return false;
}

void PopoverController::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || !presented_) {
        QWidget::keyPressEvent(event);
        return;
    }
    dismissPopoverAnimated(true);
    OverlayInputGuard::overlayAnsweredByKey(event->key());
}

bool PopoverController::focusNextPrevChild(bool next) {
    return OverlayInputGuard::focusNextPrevWithin(this, next);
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
