/*
 * A Screen that stacks its child screens in a QStackedWidget above a bottom QTabBar. The tab bar's
 * currentChanged drives setSelectedIndex. setSelectedIndex sets the tab bar back under a signal
 * blocker so the two do not call each other in a loop. While the controller itself has appeared,
 * each switch runs appearance transitions on the outgoing and incoming screens. tabBarControllerOf
 * walks up the parent-screen chain.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarAppearance.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace platform {

TabBarController::TabBarController(QWidget* parent)
    : Screen(parent), stack_(new QStackedWidget(this)), tabBar_(new QTabBar(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack_, 1);
    layout->addWidget(tabBar_);
    tabBar_->setExpanding(true);
    tabBar_->setShape(QTabBar::RoundedSouth);
    connect(tabBar_, &QTabBar::currentChanged, this, &TabBarController::setSelectedIndex);
}

void TabBarController::setScreens(const QList<Screen*>& screens) {
    // Screens only get disappearance calls when the controller is itself on show.
    const bool onShow = appearance() == Appearance::Appeared;
    if (Screen* old = selectedScreen(); old && onShow) {
        // The old selection disappears before the list is replaced, even if it stays in the new
        // list.
        old->beginAppearanceTransition(false, false);
        old->endAppearanceTransition();
    }
    for (Screen* old : screens_) {
        // Screens kept in the new list survive; the others are detached and deleted later.
        if (!screens.contains(old)) {
            setParentScreen(old, nullptr);
            old->deleteLater();
        }
    }
    screens_ = screens;
    // Reset so that setSelectedIndex(0) below is not skipped by its index == selected_ check.
    selected_ = -1;
    // Removing and adding tabs emit currentChanged, which would otherwise call setSelectedIndex
    // while the tabs are only half rebuilt.
    const QSignalBlocker blocker(tabBar_);
    while (tabBar_->count() > 0) {
        tabBar_->removeTab(0);
    }
    for (Screen* screen : screens_) {
        setParentScreen(screen, this);
        screen->loadViewIfNeeded();
        stack_->addWidget(screen);
        // A navigation stack is titled by its root screen unless it has a title of its own.
        QString title = screen->title();
        // qobject_cast yields null for screens that are not navigation controllers.
        auto* navigation = qobject_cast<NavigationController*>(screen);
        if (title.isEmpty() && navigation && !navigation->screens().isEmpty()) {
            title = navigation->screens().first()->title();
        }
        tabBar_->addTab(title);
    }
    const QColor tint = TabBarAppearance::selectedImageTintColor();
    // An invalid tint, meaning it was never set, leaves the tab bar's stylesheet untouched.
    if (tint.isValid()) {
        tabBar_->setStyleSheet(QStringLiteral("QTabBar::tab:selected { color: %1; }").arg(tint.name()));
    }
    if (!screens_.isEmpty()) {
        // Selecting the first tab gives it its appearance transition when the controller is on
        // show.
        setSelectedIndex(0);
    }
}

Screen* TabBarController::selectedScreen() const {
    return selected_ >= 0 && selected_ < screens_.size() ? screens_[selected_] : nullptr;
}

void TabBarController::setSelectedIndex(int index) {
    // Out-of-range indexes are ignored, and so is choosing the tab already selected, so a second
    // tap on it runs no transitions.
    if (index < 0 || index >= screens_.size() || index == selected_) {
        return;
    }
    const bool onShow = appearance() == Appearance::Appeared;
    Screen* outgoing = selectedScreen();
    Screen* incoming = screens_[index];
    if (onShow && outgoing) {
        // Both transitions begin before the stack switches and both end after it, so each screen
        // sees a begin and end pair around the change.
        outgoing->beginAppearanceTransition(false, false);
    }
    if (onShow) {
        incoming->beginAppearanceTransition(true, false);
    }
    selected_ = index;
    stack_->setCurrentWidget(incoming);
    // Blocked so that a call made from code does not come back in through currentChanged.
    const QSignalBlocker blocker(tabBar_);
    tabBar_->setCurrentIndex(index);
    if (onShow && outgoing) {
        outgoing->endAppearanceTransition();
    }
    if (onShow) {
        incoming->endAppearanceTransition();
    }
}

bool TabBarController::isTabBarHidden() const {
    return tabBar_->isHidden();
}

void TabBarController::setTabBarHidden(bool hidden) {
    tabBar_->setHidden(hidden);
}

QList<Screen*> TabBarController::visibleChildScreens() const {
    // Only the selected screen counts as a visible child.
    if (Screen* selected = selectedScreen()) {
        return {selected};
    }
    return {};
}

TabBarController* tabBarControllerOf(const Screen* screen) {
    // The walk starts at the parent, so a tab bar controller asking about itself finds the one
    // above it, not itself.
    for (Screen* above = screen->parentScreen(); above; above = above->parentScreen()) {
        if (auto* tabs = qobject_cast<TabBarController*>(above)) {
            return tabs;
        }
    }
    return nullptr;
}

} // namespace platform
