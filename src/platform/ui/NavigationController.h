#pragma once

#include "platform/ui/Screen.h"

#include <QList>
#include <QStackedWidget>

namespace platform {

class NavigationBar;

// A stack of screens under a navigation bar. Pushing shows a screen on top (the one below disappears),
// popping takes the top one away and destroys it. The bar shows the top screen's navigation item and a back
// button that pops, unless the screen hides it or has a left item.
class NavigationController : public Screen {
    Q_OBJECT

public:
    explicit NavigationController(Screen* root = nullptr, QWidget* parent = nullptr);

    void pushScreen(Screen* screen, bool animated);
    // Returns false when only the root is left.
    bool popScreen(bool animated);
    void popToRootScreen(bool animated);

    QList<Screen*> screens() const;
    Screen* topScreen() const;

    NavigationBar* navigationBar() const { return bar_; }
    bool isNavigationBarHidden() const;
    void setNavigationBarHidden(bool hidden, bool animated);

protected:
    QList<Screen*> visibleChildScreens() const override;

private:
    // Replaces the top of the stack by `incoming` (pushed) or by what lies under the popped screens.
    void transition(Screen* outgoing, Screen* incoming, bool animated);
    void updateBar();

    NavigationBar* bar_;
    QStackedWidget* stack_;
};

} // namespace platform
