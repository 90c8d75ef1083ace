#pragma once

#include "platform/ui/Screen.h"

#include <QList>

class QStackedWidget;
class QTabBar;

namespace platform {

// Screens side by side under a bar of tabs at the bottom; the selected one is on show and follows the
// container's appearance. A screen may hide the bar while it is on show (the lobby does).
class TabBarController : public Screen {
    Q_OBJECT

public:
    explicit TabBarController(QWidget* parent = nullptr);

    // The tabs, titled by each screen's title; the first is selected.
    void setScreens(const QList<Screen*>& screens);
    QList<Screen*> screens() const { return screens_; }
    int selectedIndex() const { return selected_; }
    void setSelectedIndex(int index);
    Screen* selectedScreen() const;

    QTabBar* tabBar() const { return tabBar_; }
    bool isTabBarHidden() const;
    void setTabBarHidden(bool hidden);

protected:
    QList<Screen*> visibleChildScreens() const override;

private:
    QList<Screen*> screens_;
    int selected_ = -1;
    QStackedWidget* stack_;
    QTabBar* tabBar_;
};

// The tab bar controller above a screen, or null.
TabBarController* tabBarControllerOf(const Screen* screen);

} // namespace platform
