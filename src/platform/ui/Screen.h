#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace platform {

class NavigationController;
class NavigationItem;
class SidePanelContainer;
class Storyboard;
struct Segue;

// One screen of the application. Its life cycle (did load; will and did appear; will and did disappear) is
// driven by the container that shows it, never by widget show events, so a screen sees the same calls
// offscreen as on a desktop. Subclasses override the view* hooks and keep the base behaviour of the rest.
class Screen : public QWidget {
    Q_OBJECT

public:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    explicit Screen(QWidget* parent = nullptr);
    ~Screen() override;

    // Runs viewDidLoad the first time anything needs the screen's content.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return loaded_; }

    // Containers call these around every change of what is on show; the calls reach the screens this one
    // shows.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    Appearance appearance() const { return appearance_; }

    // The bar items and title that a navigation controller shows while this screen is on top.
    NavigationItem* navigationItem() const { return navigationItem_; }
    QString title() const;
    void setTitle(const QString& title);

    // The container that holds this screen, and the nearest navigation or side-panel container above it.
    Screen* parentScreen() const { return parentScreen_; }
    NavigationController* navigationController() const;
    SidePanelContainer* sidePanelContainer() const;

    // The storyboard that made this screen and the identifier it was made from; empty for screens made in
    // code.
    Storyboard* storyboard() const { return storyboard_; }
    QString storyboardIdentifier() const { return storyboardIdentifier_; }
    // Runs the storyboard's segue of that identifier from this screen; the sender reaches prepareForSegue.
    bool performSegue(const QString& identifier, QObject* sender);

    // Shows a screen over the whole window until it is dismissed; what lies under it disappears meanwhile.
    void presentScreen(Screen* screen, bool animated, std::function<void()> completion = {});
    // Dismisses the screen this one presented, or this screen when it was presented.
    void dismissScreen(bool animated, std::function<void()> completion = {});
    Screen* presentedScreen() const { return presented_; }
    Screen* presentingScreen() const { return presenting_; }

protected:
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    // Called before a segue from this screen shows its destination.
    virtual void prepareForSegue(const Segue& segue, QObject* sender) {
        Q_UNUSED(segue);
        Q_UNUSED(sender);
    }
    // The screens a container has on show; they follow its appearance.
    virtual QList<Screen*> visibleChildScreens() const { return {}; }
    // A screen made in code names itself, so the storyboard finds the segues that start from it.
    void setStoryboardIdentifier(const QString& identifier) { storyboardIdentifier_ = identifier; }

    // Containers adopt a child (or release it with nullptr as the container).
    static void setParentScreen(Screen* child, Screen* container);

private:
    friend class Storyboard;

    Screen* rootScreen();

    bool loaded_ = false;
    bool transitionAnimated_ = false;
    Appearance appearance_ = Appearance::Disappeared;
    NavigationItem* navigationItem_;
    QPointer<Screen> parentScreen_;
    Storyboard* storyboard_ = nullptr;
    QString storyboardIdentifier_;
    QPointer<Screen> presented_;
    QPointer<Screen> presenting_;
    QPointer<Screen> coveredRoot_;
};

} // namespace platform
