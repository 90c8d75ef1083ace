/*
 * Checks two screen helpers against a real MainWindow. The first is the loading overlay:
 * showLoadingView and removeLoadingView post their work to the main thread, whichever thread calls
 * them. The second is the one-button alert shown by showAlert. Each test gives the window a fresh
 * root Screen, calls the helper, then inspects the overlays or alerts that the platform layer
 * reports for that screen or window.
 */
#include "app/ScreenHelpers.h"

#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/ProgressOverlay.h"

#include <QTest>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

TEST(ScreenHelpersTest, TheLoadingViewComesAndGoesOnTheMainThreadFromAnyThread) {
    MainWindow window;
    auto* screen = new Screen;
    window.setRootScreen(screen);
    showLoadingView(screen);
    EXPECT_TRUE(ProgressOverlay::shownOver(screen).isEmpty()) << "queued to the main thread";
    // qWaitFor spins the event loop until the queued show has run, so the overlay is only read
    // after it exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ProgressOverlay::shownOver(screen).isEmpty(); }));
    EXPECT_EQ(ProgressOverlay::shownOver(screen)[0]->labelText(), "Loading");

    // The worker shows an overlay with another label and then removes twice. The second remove
    // must be harmless. After the join, the queued calls run in order and leave no overlay.
    std::thread worker([screen] {
        showLoadingView(screen, "Connecting to service...");
        removeLoadingView(screen);
        removeLoadingView(screen);
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProgressOverlay::shownOver(screen).isEmpty(); }));
}

TEST(ScreenHelpersTest, TheOneButtonAlertOnlyCloses) {
    MainWindow window;
    auto* screen = new Screen;
    window.setRootScreen(screen);
    showAlert(screen, "ERROR", "Service unavailable, please try again later.", "OK");
    QList<Alert*> alerts = Alert::presentedIn(&window);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "ERROR");
    EXPECT_EQ(alerts[0]->message(), "Service unavailable, please try again later.");
    ASSERT_EQ(alerts[0]->actions().size(), 1);
    EXPECT_EQ(alerts[0]->actions()[0].title, "OK");
    EXPECT_EQ(alerts[0]->actions()[0].style, AlertAction::Style::Default);
    EXPECT_TRUE(alerts[0]->tapButton("OK"));
    EXPECT_TRUE(Alert::presentedIn(&window).isEmpty());
}

} // namespace
