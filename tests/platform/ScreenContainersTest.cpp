/*
 * Tests for the screen containers: the navigation stack, its bar, storyboard segues, the side
 * panel, presented screens and popover placement. Each test builds a MainWindow, gives it a root
 * screen and drives the containers through their public calls. JournalScreen appends every
 * life-cycle call to a QStringList shared by all screens of a test, so a test can compare the
 * exact order of calls across several screens. Screens are created with new and handed to the
 * containers. Tests that check destruction flush the deferred-delete events first and then look at
 * a QPointer.
 */
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/SidePanelContainer.h"
#include "platform/ui/Storyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A screen that writes every life-cycle call into a shared journal as "<name>.<call>".
class JournalScreen : public Screen {
public:
    // The journal is only pointed to, not owned. Each test declares its journal before its
    // MainWindow, so the journal outlives every screen that can still write to it.
    JournalScreen(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) {}

    // Overwritten on every prepareForSegue call. For a segue with no destination screen the
    // destination becomes null, which the storyboard test checks after its custom segue.
    QObject* preparedSender = nullptr;
    Screen* preparedDestination = nullptr;
    // A hook that runs inside viewWillAppear. It lets a test act on the containers while a screen
    // is still appearing.
    std::function<void()> onWillAppear;

protected:
    void viewDidLoad() override { note("load"); }
    void viewWillAppear(bool) override {
        note("willAppear");
        // Runs after the entry is noted, so "willAppear" comes before anything the hook causes.
        if (onWillAppear) {
            onWillAppear();
        }
    }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void prepareForSegue(const Segue& segue, QObject* sender) override {
        note("prepare:" + segue.identifier);
        preparedSender = sender;
        preparedDestination = segue.destination;
    }

private:
    // Entries read "<name>.<call>", for example "root.load" or "servers.prepare:JoinServerSegue".
    void note(const QString& call) { journal_->append(name_ + "." + call); }

    QString name_;
    QStringList* journal_;
};

TEST(NavigationControllerTest, DrivesTheLifeCycleOfPushedAndPoppedScreens) {
    // Declared before the window so that it is destroyed after the window and its screens.
    QStringList journal;
    MainWindow window;
    auto* root = new JournalScreen("root", &journal);
    auto* navigation = new NavigationController(root);
    // Constructing the controller loads its root at once, but no appearance calls come until the
    // stack is on a window.
    EXPECT_EQ(journal, QStringList{"root.load"}) << "a stack that is not on show only loads its root";

    window.setRootScreen(navigation);
    EXPECT_EQ(journal, (QStringList{"root.load", "root.willAppear", "root.didAppear"}));

    journal.clear();
    auto* second = new JournalScreen("second", &journal);
    navigation->pushScreen(second, true);
    // The pushed screen loads first. Then both "will" calls run, the covered screen's first, and
    // then both "did" calls in the same order.
    EXPECT_EQ(journal, (QStringList{"second.load", "root.willDisappear", "second.willAppear",
                                    "root.didDisappear", "second.didAppear"}));

    journal.clear();
    QPointer<Screen> popped = second;
    // popScreen reports whether a screen was removed. On a stack of only the root it returns false
    // and leaves the root in place.
    EXPECT_TRUE(navigation->popScreen(true));
    EXPECT_EQ(journal, (QStringList{"second.willDisappear", "root.willAppear", "second.didDisappear",
                                    "root.didAppear"}));
    EXPECT_FALSE(navigation->popScreen(true)) << "the root stays";
    // Destruction is deferred, so the QPointer only becomes null once the DeferredDelete events
    // are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popped.isNull()) << "a popped screen is destroyed";
}

TEST(NavigationControllerTest, AScreenMayPopItselfWhileItIsAboutToAppear) {
    QStringList journal;
    MainWindow window;
    auto* root = new JournalScreen("root", &journal);
    auto* navigation = new NavigationController(root);
    window.setRootScreen(navigation);
    auto* closed = new JournalScreen("closed", &journal);
    // The pushed screen pops itself from inside its own viewWillAppear. The stack must end with
    // the root on top and appeared, and "closed" must never reach didAppear.
    closed->onWillAppear = [navigation] { navigation->popScreen(true); };

    journal.clear();
    navigation->pushScreen(closed, true);
    EXPECT_EQ(navigation->topScreen(), root);
    EXPECT_EQ(root->appearance(), Screen::Appearance::Appeared);
    EXPECT_FALSE(journal.contains("closed.didAppear"));
    EXPECT_EQ(journal.last(), "root.didAppear");
}

TEST(NavigationControllerTest, TheBarShowsTheTopScreensItems) {
    MainWindow window;
    auto* root = new Screen;
    root->setTitle("Servers");
    auto* navigation = new NavigationController(root);
    window.setRootScreen(navigation);
    NavigationBar* bar = navigation->navigationBar();
    EXPECT_EQ(bar->titleLabel()->text(), "Servers");
    // The window is never shown, so visibility is judged relative to the bar with isVisibleTo
    // rather than with isVisible.
    EXPECT_FALSE(bar->backButton()->isVisibleTo(bar)) << "no back button on the root";

    auto* lobby = new Screen;
    auto* settings = new QPushButton("settings");
    lobby->navigationItem()->setRightItem(settings);
    auto* titleView = new QWidget;
    lobby->navigationItem()->setTitleView(titleView);
    navigation->pushScreen(lobby, false);
    // While its screen is on top, the screen's navigation items are reparented into the bar.
    EXPECT_EQ(settings->parentWidget(), bar);
    EXPECT_TRUE(settings->isVisibleTo(bar));
    EXPECT_EQ(titleView->parentWidget(), bar);
    EXPECT_FALSE(bar->titleLabel()->isVisibleTo(bar)) << "a title view replaces the title";
    EXPECT_TRUE(bar->backButton()->isVisibleTo(bar));

    lobby->navigationItem()->setHidesBackButton(true);
    EXPECT_FALSE(bar->backButton()->isVisibleTo(bar));
    lobby->navigationItem()->setHidesBackButton(false);
    auto* back = new QPushButton("Back");
    lobby->navigationItem()->setLeftItem(back);
    EXPECT_FALSE(bar->backButton()->isVisibleTo(bar)) << "a left item takes the back button's place";
    EXPECT_TRUE(back->isVisibleTo(bar));

    auto* third = new Screen;
    navigation->pushScreen(third, false);
    // Pushing a third screen hands the covered screen's items back to it, hidden. Popping back
    // moves them into the bar again.
    EXPECT_EQ(settings->parentWidget(), lobby) << "the items go back to their screen while it is covered";
    EXPECT_FALSE(settings->isVisibleTo(lobby));
    // Emitting the signal stands for a tap on the back button, which pops the top screen.
    emit bar->backTapped();
    EXPECT_EQ(navigation->topScreen(), lobby);
    EXPECT_EQ(settings->parentWidget(), bar);

    navigation->setNavigationBarHidden(true, false);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
}

TEST(StoryboardTest, PerformsSeguesWithThePrepareHookAndTheSender) {
    QStringList journal;
    Storyboard board;
    // Factories run on each instantiate. They return JournalScreen, so the static_cast below is
    // valid for "ServersVC".
    board.registerScreen("ServersVC", [&] { return new JournalScreen("servers", &journal); });
    board.registerScreen("JoinServersVC", [&] { return new JournalScreen("join", &journal); });
    board.registerSegue("ServersVC", "JoinServerSegue", "JoinServersVC");
    QStringList custom;
    // An empty destination identifier with a callback makes a custom segue. The callback runs
    // instead of a push.
    board.registerSegue("ServersVC", "LogoutSegue", QString(),
                        [&](const Segue& segue) { custom.append(segue.identifier); });

    MainWindow window;
    auto* servers = static_cast<JournalScreen*>(board.instantiate("ServersVC"));
    ASSERT_NE(servers, nullptr);
    EXPECT_EQ(servers->storyboardIdentifier(), "ServersVC");
    auto* navigation = new NavigationController(servers);
    window.setRootScreen(navigation);

    QPushButton button;
    journal.clear();
    EXPECT_TRUE(servers->performSegue("JoinServerSegue", &button));
    EXPECT_EQ(servers->preparedSender, &button);
    ASSERT_NE(servers->preparedDestination, nullptr);
    EXPECT_EQ(servers->preparedDestination->storyboardIdentifier(), "JoinServersVC");
    EXPECT_EQ(navigation->topScreen(), servers->preparedDestination);
    // prepareForSegue must be the first entry, before the destination's load and appearance calls,
    // so the hook can configure the destination before it is shown.
    EXPECT_EQ(journal.first(), "servers.prepare:JoinServerSegue") << "prepared before it is shown";
    EXPECT_EQ(servers->preparedDestination->navigationController(), navigation);

    // A custom segue still calls prepareForSegue, with a null destination.
    EXPECT_TRUE(servers->performSegue("LogoutSegue", servers));
    EXPECT_EQ(custom, QStringList{"LogoutSegue"});
    EXPECT_EQ(servers->preparedDestination, nullptr);

    // An unknown segue identifier returns false, and an unknown screen identifier instantiates
    // nothing.
    EXPECT_FALSE(servers->performSegue("NoSuchSegue", nullptr));
    EXPECT_EQ(board.instantiate("NoSuchScreen"), nullptr);
}

TEST(SidePanelContainerTest, TheLeftPanelAppearsOnlyWhileOpen) {
    QStringList journal;
    MainWindow window;
    auto* container = new SidePanelContainer;
    container->setLeftPanel(new JournalScreen("menu", &journal));
    container->setCenterPanel(new JournalScreen("centre", &journal));
    window.setRootScreen(container);
    // The left panel is neither loaded nor shown until it is opened; only the centre panel goes
    // through its life cycle here.
    EXPECT_EQ(journal, (QStringList{"centre.load", "centre.willAppear", "centre.didAppear"}));
    EXPECT_EQ(container->centerPanel()->sidePanelContainer(), container);

    journal.clear();
    QPushButton sender;
    container->toggleLeftPanel(&sender);
    EXPECT_TRUE(container->isLeftPanelOpen());
    EXPECT_EQ(journal, (QStringList{"menu.load", "menu.willAppear", "menu.didAppear"}));
    // Opening the menu moves the centre panel right rather than covering it.
    EXPECT_GT(container->centerPanel()->x(), 0) << "the centre slides aside";

    journal.clear();
    QPointer<Screen> oldCentre = container->centerPanel();
    container->setCenterPanel(new JournalScreen("invites", &journal));
    // The new centre loads and replaces the old one first. Only after that does the open menu
    // disappear, and the old centre is left for deferred deletion.
    EXPECT_EQ(journal, (QStringList{"invites.load", "centre.willDisappear", "invites.willAppear",
                                    "centre.didDisappear", "invites.didAppear", "menu.willDisappear",
                                    "menu.didDisappear"}));
    EXPECT_FALSE(container->isLeftPanelOpen()) << "a new centre panel closes the menu";
    EXPECT_EQ(container->centerPanel()->x(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldCentre.isNull());
}

TEST(ScreenTest, APresentedScreenCoversTheRootUntilDismissed) {
    QStringList journal;
    MainWindow window;
    auto* root = new JournalScreen("root", &journal);
    window.setRootScreen(new NavigationController(root));
    auto* signIn = new JournalScreen("signIn", &journal);

    journal.clear();
    root->presentScreen(signIn, true);
    EXPECT_EQ(root->presentedScreen(), signIn);
    // The presented screen fills the whole window rect, covering the navigation stack.
    EXPECT_EQ(signIn->geometry(), window.rect());
    EXPECT_TRUE(journal.contains("root.didDisappear"));
    EXPECT_TRUE(journal.contains("signIn.didAppear"));

    journal.clear();
    signIn->dismissScreen(true);
    EXPECT_EQ(root->presentedScreen(), nullptr);
    // Dismissal mirrors a pop: both "will" calls run, the leaving screen's first, then both "did"
    // calls.
    EXPECT_EQ(journal, (QStringList{"signIn.willDisappear", "root.willAppear", "signIn.didDisappear",
                                    "root.didAppear"}));
}

// A popover pointing at a view near the window's edge, or larger than the window, still lies inside it, clear
// of its edges; near the bottom it opens above the view.
TEST(PopoverControllerTest, APopoverNearTheWindowsEdgeLiesInsideTheWindow) {
    MainWindow window;
    auto* root = new Screen;
    window.setRootScreen(root);
    window.show();
    // The allowed area is the window rect shrunk by kWindowMargin on every side. Every panel must
    // lie entirely within it.
    const QRect inside = window.rect().marginsRemoved(
        QMargins(PopoverController::kWindowMargin, PopoverController::kWindowMargin,
                 PopoverController::kWindowMargin, PopoverController::kWindowMargin));
    struct Case {
        QPoint anchorAt;
        QSize content;
    };
    // Anchors at the four corners and in the middle with 180x140 content. The last case asks for
    // 400x700, larger than the window, so the panel must be shrunk to fit.
    const Case cases[] = {
        {{0, 0}, {180, 140}},     {{300, 0}, {180, 140}},   {{0, 550}, {180, 140}},
        {{300, 550}, {180, 140}}, {{300, 250}, {180, 140}}, {{150, 250}, {400, 700}},
    };
    for (const Case& row : cases) {
        auto* anchor = new QPushButton(QStringLiteral("x"), root);
        anchor->setGeometry(QRect(row.anchorAt, QSize(20, 18)));
        auto* popover = new PopoverController(new Screen);
        popover->setContentSize(row.content);
        popover->presentFromView(anchor, false);
        const QRect panel = popover->panelGeometry();
        EXPECT_TRUE(inside.contains(panel))
            << row.anchorAt.x() << "," << row.anchorAt.y() << " " << panel.x() << "," << panel.y() << " "
            << panel.width() << "x" << panel.height();
        // Anchors at y 550 sit near the bottom, so the panel must end above the anchor's top edge.
        if (row.anchorAt.y() > 500) {
            EXPECT_LT(panel.bottom(), anchor->y()) << row.anchorAt.x();
        }
        // Each case dismisses its popover and deletes its anchor, so no popover or anchor carries
        // over into the next case.
        popover->dismissPopoverAnimated(false);
        delete anchor;
    }
}

} // namespace
