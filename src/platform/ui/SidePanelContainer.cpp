/*
 * Lays out a left panel over 80% of the width, with the centre panel beside it and a cover over
 * the centre's visible strip that closes the panel when tapped. Every change runs place() to reset
 * the geometry. Appearance calls go to a panel directly only while the container is appearing or
 * appeared; otherwise the base class reaches the panels named by visibleChildScreens during the
 * container's own transitions.
 */
#include "platform/ui/SidePanelContainer.h"

#include <QMouseEvent>

namespace platform {

namespace {

// Catches taps on the part of the centre panel left visible beside the open left panel; a tap closes the
// panel.
class CentreCover : public QWidget {
public:
    CentreCover(QWidget* parent, std::function<void()> tapped)
        : QWidget(parent), tapped_(std::move(tapped)) {}

protected:
    // Accepting the release keeps it from reaching the centre panel's widgets below.
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        tapped_();
    }

private:
    std::function<void()> tapped_;
};

} // namespace

SidePanelContainer::SidePanelContainer(QWidget* parent)
    : Screen(parent), centreCover_(new CentreCover(this, [this] { showCenterPanel(true); })) {
    centreCover_->hide();
}

bool SidePanelContainer::onShow() const {
    // A container in mid-appearance counts as on show; one in mid-disappearance does not.
    return appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
}

QList<Screen*> SidePanelContainer::visibleChildScreens() const {
    QList<Screen*> list;
    if (center_) {
        list.append(center_);
    }
    // The left panel is listed only while open, so a closed panel gets no appearance calls through
    // the container.
    if (leftOpen_ && left_) {
        list.append(left_);
    }
    return list;
}

void SidePanelContainer::setLeftPanel(Screen* panel) {
    if (left_ == panel) {
        return;
    }
    if (left_) {
        // An old panel that was open on show gets its disappear calls before its deferred
        // deletion.
        if (leftOpen_ && onShow()) {
            left_->beginAppearanceTransition(false, false);
            left_->endAppearanceTransition();
        }
        left_->deleteLater();
    }
    left_ = panel;
    if (panel) {
        setParentScreen(panel, this);
        panel->setParent(this);
        // The new panel takes the current open state, and it appears at once only if it is open
        // and the container is on show.
        panel->setVisible(leftOpen_);
        if (leftOpen_ && onShow()) {
            panel->beginAppearanceTransition(true, false);
            panel->endAppearanceTransition();
        }
    }
    place();
}

void SidePanelContainer::setCenterPanel(Screen* panel) {
    QPointer<Screen> old = center_;
    const bool show = onShow();
    if (panel) {
        setParentScreen(panel, this);
        panel->setParent(this);
        // The new panel is loaded before any appearance call reaches it.
        panel->loadViewIfNeeded();
    }
    // Both begins come before the swap and both ends after place(), so the old panel's
    // will-disappear precedes the new one's will-appear.
    if (show && old) {
        old->beginAppearanceTransition(false, false);
    }
    if (show && panel) {
        panel->beginAppearanceTransition(true, false);
    }
    center_ = panel;
    if (panel) {
        panel->show();
    }
    place();
    if (show && old) {
        old->endAppearanceTransition();
    }
    if (show && panel) {
        panel->endAppearanceTransition();
    }
    if (old) {
        // Detached and hidden before the deferred deletion, so until it is deleted it is no longer
        // on show and no longer finds this container through its parent chain.
        setParentScreen(old, nullptr);
        old->hide();
        old->deleteLater();
    }
    // Replacing the centre panel always closes the left panel.
    showCenterPanel(true);
}

void SidePanelContainer::showLeftPanel(bool animated) {
    // Opening a panel that is already open, or opening with no left panel set, does nothing.
    if (leftOpen_ || !left_) {
        return;
    }
    const bool show = onShow();
    if (show) {
        left_->beginAppearanceTransition(true, animated);
    }
    leftOpen_ = true;
    left_->show();
    place();
    if (show) {
        left_->endAppearanceTransition();
    }
}

void SidePanelContainer::showCenterPanel(bool animated) {
    if (!leftOpen_) {
        return;
    }
    const bool show = onShow();
    if (show && left_) {
        left_->beginAppearanceTransition(false, animated);
    }
    leftOpen_ = false;
    if (left_) {
        left_->hide();
    }
    place();
    if (show && left_) {
        left_->endAppearanceTransition();
    }
}

void SidePanelContainer::toggleLeftPanel(QObject* sender) {
    Q_UNUSED(sender);
    if (leftOpen_) {
        showCenterPanel(true);
    } else {
        showLeftPanel(true);
    }
}

void SidePanelContainer::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    place();
}

void SidePanelContainer::place() {
    // Example: at width 400 the open left panel is 320 wide, the centre starts at x 320 with its
    // full width running past the right edge, and the cover spans the 80 pixels left visible; when
    // closed the gap is 0 and the cover is hidden.
    const int gap = leftOpen_ ? static_cast<int>(width() * kLeftGap) : 0;
    if (left_) {
        left_->setGeometry(0, 0, static_cast<int>(width() * kLeftGap), height());
    }
    if (center_) {
        center_->setGeometry(gap, 0, width(), height());
    }
    centreCover_->setGeometry(gap, 0, width() - gap, height());
    centreCover_->setVisible(leftOpen_);
    // Raised above both panels so that presses on the visible strip reach it first.
    centreCover_->raise();
}

} // namespace platform
