#include "platform/ui/OverlayInputGuard.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

OverlayInputGuard::OverlayInputGuard() : QObject(QCoreApplication::instance()) {}

OverlayInputGuard& OverlayInputGuard::instance() {
    // Lives as long as the application whose input it watches.
    static QPointer<OverlayInputGuard> guard;
    if (!guard) {
        guard = new OverlayInputGuard;
    }
    return *guard;
}

void OverlayInputGuard::overlayAnswered() {
    OverlayInputGuard& guard = instance();
    guard.doubleClickArmed_ = true;
    guard.releaseArmed_ = false;
    guard.watch();
}

void OverlayInputGuard::overlayAnsweredByKey(int key) {
    OverlayInputGuard& guard = instance();
    guard.key_ = key;
    guard.sinceKeyEvent_.start();
    guard.watch();
}

bool OverlayInputGuard::isArmed() const {
    return doubleClickArmed_ || releaseArmed_ || key_ != 0;
}

void OverlayInputGuard::watch() {
    QCoreApplication::instance()->installEventFilter(this);
}

bool OverlayInputGuard::eventFilter(QObject* watched, QEvent* event) {
    // The widgets' share of the input: the window has already turned the second press of a double click
    // into a double-click event of its own by then.
    if (!watched->isWidgetType()) {
        return false;
    }
    bool swallow = false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // The user's next click: nothing more of the answer's comes.
        doubleClickArmed_ = false;
        releaseArmed_ = false;
        break;
    case QEvent::MouseButtonDblClick:
        swallow = doubleClickArmed_;
        releaseArmed_ = doubleClickArmed_;
        doubleClickArmed_ = false;
        break;
    case QEvent::MouseButtonRelease:
        swallow = releaseArmed_;
        releaseArmed_ = false;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key_ == 0 || key->key() != key_) {
            return false;
        }
        // A repeat comes as a release and a press of its own; a fresh press, after a pause, is the user's
        // next act.
        const bool held = key->isAutoRepeat() || sinceKeyEvent_.elapsed() < kRepeatGapMs;
        sinceKeyEvent_.start();
        swallow = held || event->type() == QEvent::KeyRelease;
        if (!swallow) {
            key_ = 0;
        }
        break;
    }
    default:
        return false;
    }
    // Removing is safe while the application runs its filters; installing again here would not be.
    if (!isArmed()) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    return swallow;
}

bool OverlayInputGuard::holdsFocus(const QWidget* overlay) {
    const QWidget* focused = overlay->window()->focusWidget();
    return focused == overlay || overlay->isAncestorOf(focused);
}

void OverlayInputGuard::giveFocusBack(QWidget* before) {
    if (before && before->isVisible()) {
        before->setFocus(Qt::OtherFocusReason);
    }
}

bool OverlayInputGuard::focusNextPrevWithin(QWidget* overlay, bool next) {
    QWidget* from = overlay->window()->focusWidget();
    if (!from || !overlay->isAncestorOf(from)) {
        from = overlay;
    }
    const auto step = [next](QWidget* widget) {
        return next ? widget->nextInFocusChain() : widget->previousInFocusChain();
    };
    for (QWidget* candidate = step(from); candidate && candidate != from; candidate = step(candidate)) {
        if (overlay->isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            break;
        }
    }
    return true;
}

} // namespace platform
