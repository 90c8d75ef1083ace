#include "OwnAccountSession.h"
#include "ScreensFixture.h"
#include "platform/UserDefaults.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "screens/servers/JoinRoomsVC.h"
#include "screens/servers/JoinServersVC.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QWindow>

// The join lists with the backend failing, driven through the window as the window system delivers the
// user's mouse and keys: a pull or a timed reload that fails adds no alert while its alert is up, and what
// the user does to an alert stays with the alert.
class FailureAlertsTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        session = std::make_unique<OwnAccountSession>(keychainStore);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    void TearDown() override {
        ScreensFixture::TearDown();
        session.reset();
    }

    // Points the program at a port of this machine where nothing listens, as when the backend is stopped.
    static void stopBackend() {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        platform::UserDefaults::standard().setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"),
                                                    QStringLiteral("127.0.0.1:%1").arg(port));
    }

    QWindow* windowHandle() const { return window->windowHandle(); }
    QPoint inWindow(QWidget* widget, QPoint point) const { return widget->mapTo(window.get(), point); }

    // A drag down the table from that point of its viewport, a few points at a time.
    void dragDown(platform::TableView* table, QPoint from) {
        const QPoint start = inWindow(table->viewport(), from);
        QTest::mousePress(windowHandle(), Qt::LeftButton, {}, start);
        for (int y = 4; y <= 160; y += 4) {
            QTest::mouseMove(windowHandle(), start + QPoint(0, y));
        }
        QTest::mouseRelease(windowHandle(), Qt::LeftButton, {}, start + QPoint(0, 160));
    }

    JoinServersVC* showServers() {
        auto* servers = show<JoinServersVC>(JoinServersVC::storyboardID, [](JoinServersVC& screen) {
            screen.setServerType(JoinServersVC::userServer);
        });
        waitUntilLoaded(servers);
        return servers;
    }

    std::unique_ptr<OwnAccountSession> session;
};

TEST_F(FailureAlertsTest, OneDragDownJoinServerLoadsOnceAndAFailureAlertsOnce) {
    signInSharedClient();
    JoinServersVC* servers = showServers();
    platform::TableView* table = servers->tvRooms();
    int pulls = 0;
    QObject::connect(servers->refreshControl(), &platform::RefreshControl::refreshRequested,
                     [&] { ++pulls; });
    // Below the tabs, where the list begins.
    const QPoint belowTabs(table->viewport()->width() / 2, table->tableHeaderView()->height() + 20);

    const std::size_t loads = requestsFor("list").size();
    dragDown(table, belowTabs);
    waitUntilLoaded(servers);
    EXPECT_EQ(pulls, 1);
    EXPECT_EQ(requestsFor("list").size(), loads + 1) << "with the backend up";

    stopBackend();
    dragDown(table, belowTabs);
    waitUntilLoaded(servers);
    EXPECT_EQ(pulls, 2);
    ASSERT_EQ(alerts().size(), 1) << "with the backend stopped";
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(alerts()[0]->message(),
              QStringLiteral("Couldn't connect to the server. Please try again a bit later."));
}

TEST_F(FailureAlertsTest, JoinChatsTimedLoadsKeepTryingUnderOneAlertUntilItIsAnswered) {
    signInSharedClient();
    auto* chats = show<JoinRoomsVC>(JoinRoomsVC::storyboardID);
    waitUntilLoaded(chats);
    QTimer* timer = chats->refreshTimer();
    ASSERT_NE(timer, nullptr);
    int ticks = 0;
    QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });

    stopBackend();
    // The timer's own ticks, without its five seconds between them.
    timer->setInterval(0);
    waitFor([&] { return ticks >= 4; });
    timer->stop();
    waitUntilLoaded(chats);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->message(),
              QStringLiteral("Couldn't connect to the server. Please try again a bit later."));

    alerts()[0]->tapButton(QStringLiteral("OK"));
    timer->start();
    waitFor([&] { return !alerts().isEmpty(); });
    timer->stop();
    waitUntilLoaded(chats);
    EXPECT_EQ(alerts().size(), 1) << "a failure after the answer is told again";
}

// An alert that the backend could not be reached goes once the backend answers the screen's next timed
// reload: with the list, or (restarted without the session) with a refusal whose alert then stands alone.
TEST_F(FailureAlertsTest, AConnectionAlertGoesOnceTheBackendAnswersAgain) {
    signInSharedClient();
    auto* chats = show<JoinRoomsVC>(JoinRoomsVC::storyboardID);
    waitUntilLoaded(chats);
    QTimer* timer = chats->refreshTimer();
    ASSERT_NE(timer, nullptr);
    timer->stop();
    const auto tick = [&] {
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
        waitUntilLoaded(chats);
    };
    const std::string token = ChatAPIHandler::sharedAPIClient().userToken().toStdString();
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* alertsAfter;
    } cases[] = {
        {"answered with the list", [] {}, ""},
        // The program signs in again by itself rather than tell the user.
        {"answered with a refusal after a restart", [&] { server->accounts().logOut(token); }, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        stopBackend();
        tick();
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts()[0]->message(),
                  QStringLiteral("Couldn't connect to the server. Please try again a bit later."));

        platform::UserDefaults::standard().setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"),
                                                    serverHost());
        test.arrange();
        tick();
        QStringList messages;
        for (const platform::Alert* alert : alerts()) {
            messages.append(alert->message());
        }
        EXPECT_EQ(messages.join(QLatin1Char('\n')).toStdString(), test.alertsAfter);
        for (platform::Alert* alert : alerts()) {
            alert->tapButton(QStringLiteral("OK"));
        }
    }
}

// A row whose join fails puts its "ERROR" alert up over the list; Escape and Enter answer it, and a double
// click on its button answers it without the second click tapping the row that comes to light under it.
TEST_F(FailureAlertsTest, TheKeysAndClicksOfAnAlertNeverReachTheRowsUnderIt) {
    session->signUp(freshName());
    const int alice = addHost(QStringLiteral("Alice"));
    // Servers whose host has not opened the hub yet: every join is refused.
    for (const char* topic : {"First world", "Second world", "Third world", "Fourth world"}) {
        addRoom(alice, 1, topic, 4);
    }
    JoinServersVC* servers = showServers();
    platform::TableView* table = servers->tvRooms();
    ASSERT_EQ(table->numberOfRows(0), 4);
    const auto joins = [] { return requestsFor("joinHub").size(); };
    const auto tapAt = [&](QPoint point) {
        QTest::mouseClick(windowHandle(), Qt::LeftButton, {}, point);
        platform::Alert* alert = waitForAlert();
        waitUntilLoaded(servers);
        return alert;
    };

    platform::Alert* refused = tapAt(inWindow(table->cellForRow({0, 0}), QPoint(20, 20)));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(joins(), 1u);
    auto* ok = refused->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    const QPoint okPoint = inWindow(ok, ok->rect().center());
    QTest::keyClick(windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(alerts().isEmpty()) << "Escape answers the alert";

    // A row lies under the alert's button.
    QWidget* under = window->childAt(okPoint);
    while (under && !qobject_cast<platform::TableViewCell*>(under)) {
        under = under->parentWidget();
    }
    ASSERT_NE(under, nullptr);
    tapAt(okPoint);
    EXPECT_EQ(joins(), 2u);
    QTest::keyClick(windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(alerts().isEmpty()) << "Enter presses the alert's button";

    tapAt(okPoint);
    EXPECT_EQ(joins(), 3u);
    QTest::mouseDClick(windowHandle(), Qt::LeftButton, {}, okPoint);
    waitUntilLoaded(servers);
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(joins(), 3u) << "the second click was the alert's, not the row's";
}
