/*
 * A screen that stacks child screens in a QStackedWidget under a NavigationBar, with the last
 * widget as the top. Push and pop change the stack, then call transition(). transition() sends
 * appearance calls only while this controller is itself on show, switches the visible widget and
 * updates the bar. The bar gets the top screen's item and a back title taken from the screen below
 * it.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <QVBoxLayout>

namespace platform {

NavigationController::NavigationController(Screen* root, QWidget* parent)
    : Screen(parent), bar_(new NavigationBar(this)), stack_(new QStackedWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar_);
    layout->addWidget(stack_, 1);
    // The back button pops with animation, which does nothing when only the root is left.
    connect(bar_, &NavigationBar::backTapped, this, [this] { popScreen(true); });
    if (root) {
        pushScreen(root, false);
    }
}

QList<Screen*> NavigationController::screens() const {
    QList<Screen*> list;
    for (int i = 0; i < stack_->count(); ++i) {
        // Only pushScreen adds widgets to the stack, so every entry is a Screen.
        list.append(static_cast<Screen*>(stack_->widget(i)));
    }
    return list;
}

Screen* NavigationController::topScreen() const {
    return stack_->count() ? static_cast<Screen*>(stack_->widget(stack_->count() - 1)) : nullptr;
}

QList<Screen*> NavigationController::visibleChildScreens() const {
    // Only the top screen counts as a visible child.
    if (Screen* top = topScreen()) {
        return {top};
    }
    return {};
}

bool NavigationController::isNavigationBarHidden() const {
    return bar_->isHidden();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    Q_UNUSED(animated);
    bar_->setHidden(hidden);
}

void NavigationController::pushScreen(Screen* screen, bool animated) {
    Screen* outgoing = topScreen();
    // The screen is given its parent screen and its view is loaded before it joins the stack.
    setParentScreen(screen, this);
    screen->loadViewIfNeeded();
    stack_->addWidget(screen);
    transition(outgoing, screen, animated);
}

bool NavigationController::popScreen(bool animated) {
    // The root is never popped.
    if (stack_->count() < 2) {
        return false;
    }
    Screen* outgoing = topScreen();
    // The screen is removed first so that topScreen() returns the one under it as the incoming
    // screen.
    stack_->removeWidget(outgoing);
    transition(outgoing, topScreen(), animated);
    // The screen is detached from the screen tree and from its widget parent only after its
    // disappearance has finished, then deleted later.
    setParentScreen(outgoing, nullptr);
    outgoing->setParent(nullptr);
    outgoing->deleteLater();
    return true;
}

void NavigationController::popToRootScreen(bool animated) {
    if (stack_->count() < 2) {
        return;
    }
    Screen* outgoing = topScreen();
    QList<Screen*> removed;
    // All but the root are removed. Only the old top and the root get appearance calls, since the
    // screens in between were not on show.
    while (stack_->count() > 1) {
        Screen* screen = topScreen();
        stack_->removeWidget(screen);
        removed.append(screen);
    }
    transition(outgoing, topScreen(), animated);
    for (Screen* screen : removed) {
        setParentScreen(screen, nullptr);
        screen->setParent(nullptr);
        screen->deleteLater();
    }
}

void NavigationController::transition(Screen* outgoing, Screen* incoming, bool animated) {
    // Only a stack that is on show passes appearance calls on; a hidden one just changes its contents.
    const bool onShow = appearance() == Appearance::Appeared || appearance() == Appearance::Appearing;
    if (onShow && outgoing) {
        outgoing->beginAppearanceTransition(false, animated);
    }
    if (onShow && incoming) {
        incoming->beginAppearanceTransition(true, animated);
    }
    // The incoming screen's will-appear may already have taken it off the stack, in which case it
    // is not made current.
    if (incoming && stack_->indexOf(incoming) >= 0) {
        stack_->setCurrentWidget(incoming);
    }
    updateBar();
    // A screen must settle its did-appear only while it is still the top one; its will-appear may have popped
    // it.
    if (onShow && outgoing) {
        outgoing->endAppearanceTransition();
    }
    if (onShow && incoming) {
        incoming->endAppearanceTransition();
    }
}

void NavigationController::updateBar() {
    Screen* top = topScreen();
    QString backTitle;
    if (stack_->count() > 1) {
        // The back title comes from the screen below: its item's back title, else its title, else
        // "Back".
        const Screen* previous = static_cast<Screen*>(stack_->widget(stack_->count() - 2));
        backTitle = previous->navigationItem()->backButtonTitle();
        if (backTitle.isEmpty()) {
            backTitle = previous->title().isEmpty() ? QStringLiteral("Back") : previous->title();
        }
    }
    bar_->showItem(top ? top->navigationItem() : nullptr, backTitle);
}

} // namespace platform
