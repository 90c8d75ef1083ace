/*
 * Drives a screen's life cycle: it loads once, on first need, and a begin/end pair of appearance
 * calls moves its state from Disappeared through Appearing to Appeared, and back through
 * Disappearing. Each begin and end is passed on to the screens that visibleChildScreens names.
 * Containers are found by walking the parentScreen_ chain. Presenting puts a screen over the whole
 * window, and the root of the presenting screen's chain disappears until dismissal brings it back
 * and deletes the presented screen.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/FillParent.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SidePanelContainer.h"
#include "platform/ui/Storyboard.h"

namespace platform {

Screen::Screen(QWidget* parent) : QWidget(parent), navigationItem_(new NavigationItem(this)) {}

Screen::~Screen() = default;

void Screen::loadViewIfNeeded() {
    if (!loaded_) {
        // Set before viewDidLoad, so a call made from inside the hook does not run it again.
        loaded_ = true;
        viewDidLoad();
    }
}

void Screen::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // A second begin in the same direction is ignored, so the hooks and the children see it
        // once.
        if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing) {
            return;
        }
        // A screen is always loaded before its first viewWillAppear.
        loadViewIfNeeded();
        appearance_ = Appearance::Appearing;
        transitionAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing) {
            return;
        }
        appearance_ = Appearance::Disappearing;
        transitionAnimated_ = animated;
        viewWillDisappear(animated);
    }
    // Children hear of the transition only after this screen's own hook has run.
    for (const QPointer<Screen> child : visibleChildScreens()) {
        if (child) {
            child->beginAppearanceTransition(appearing, animated);
        }
    }
}

void Screen::endAppearanceTransition() {
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(transitionAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(transitionAnimated_);
    } else {
        // With no begin in progress there is nothing to finish, and the children are not reached
        // either.
        return;
    }
    for (const QPointer<Screen> child : visibleChildScreens()) {
        if (child) {
            child->endAppearanceTransition();
        }
    }
}

QString Screen::title() const {
    return navigationItem_->title();
}

void Screen::setTitle(const QString& title) {
    navigationItem_->setTitle(title);
}

NavigationController* Screen::navigationController() const {
    // The search starts at the parent, so a navigation controller asking for its own gets the one
    // above it, or nullptr.
    for (Screen* screen = parentScreen_; screen; screen = screen->parentScreen_) {
        if (auto* navigation = qobject_cast<NavigationController*>(screen)) {
            return navigation;
        }
    }
    return nullptr;
}

SidePanelContainer* Screen::sidePanelContainer() const {
    for (Screen* screen = parentScreen_; screen; screen = screen->parentScreen_) {
        if (auto* container = qobject_cast<SidePanelContainer*>(screen)) {
            return container;
        }
    }
    return nullptr;
}

bool Screen::performSegue(const QString& identifier, QObject* sender) {
    // Screens made in code have no storyboard and use the main one.
    Storyboard* board = storyboard_ ? storyboard_ : &Storyboard::main();
    return board->performSegue(this, identifier, sender);
}

void Screen::setParentScreen(Screen* child, Screen* container) {
    child->parentScreen_ = container;
}

Screen* Screen::rootScreen() {
    Screen* screen = this;
    while (screen->parentScreen_) {
        screen = screen->parentScreen_;
    }
    return screen;
}

void Screen::presentScreen(Screen* screen, bool animated, std::function<void()> completion) {
    // The root of this chain is what disappears, since the presented screen covers the whole
    // window.
    Screen* root = rootScreen();
    screen->setParent(window());
    FillParent::attach(screen);
    // The screens beneath stay where they are; the presented one paints its whole area, so none of them
    // shows through the parts its own widgets leave bare.
    screen->setAutoFillBackground(true);
    screen->presenting_ = this;
    screen->coveredRoot_ = root;
    presented_ = screen;

    // Both begins come before show and raise, and both ends after, so the root's will-disappear
    // precedes the new screen's will-appear, and its did-disappear precedes the new screen's
    // did-appear.
    root->beginAppearanceTransition(false, animated);
    screen->beginAppearanceTransition(true, animated);
    screen->show();
    screen->raise();
    root->endAppearanceTransition();
    screen->endAppearanceTransition();
    if (completion) {
        completion();
    }
}

void Screen::dismissScreen(bool animated, std::function<void()> completion) {
    // On a screen that presented another, this dismisses that one; on a presented screen with
    // nothing over it, itself; otherwise nothing happens and completion is not called.
    Screen* target = presented_ ? presented_.data() : (presenting_ ? this : nullptr);
    if (!target) {
        return;
    }
    QPointer<Screen> covered = target->coveredRoot_;
    target->beginAppearanceTransition(false, animated);
    if (covered) {
        covered->beginAppearanceTransition(true, animated);
    }
    target->hide();
    target->endAppearanceTransition();
    if (covered) {
        covered->endAppearanceTransition();
    }
    if (target->presenting_) {
        target->presenting_->presented_ = nullptr;
    }
    target->presenting_ = nullptr;
    // Deletion waits for the event loop, so the dismissed screen still exists while completion
    // runs.
    target->deleteLater();
    if (completion) {
        completion();
    }
}

} // namespace platform
