// The lobby as the user sees it: its bar, and the microphone on a machine that has none.

#include "LobbyScreenFixture.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "screens/lobby/ChatVC.h"
#include "screens/servers/JoinRoomsVC.h"

#include <QLabel>
#include <QPushButton>

namespace {

using LobbyLooksTest = LobbyScreenFixture;

// The contrast ratio of two colours, 1 to 21 (the measure of the web's accessibility guidelines).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// Every text the bar shows can be read on it: at least 4.5 to 1, as for body text.
void expectReadableBar(platform::NavigationBar* bar) {
    const QColor background = bar->palette().color(QPalette::Window);
    for (QWidget* widget : bar->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QPushButton*>(widget);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (text.isEmpty() || !widget->isVisibleTo(bar))
            continue;
        widget->ensurePolished();
        EXPECT_GE(contrast(widget->palette().color(widget->foregroundRole()), background), 4.5)
            << text.toStdString();
    }
}

TEST_F(LobbyLooksTest, ALongRoomTitleEndsBeforeTheSettingsButtonAndTheBarCanBeRead) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat =
        openLobby(hostedRoom(alice.id, 3, "The longest room title anyone ever gave a lobby of this game"));
    waitUntilLoaded(chat);
    platform::NavigationBar* bar = navigation->navigationBar();
    QWidget* title = chat->navigationItem()->titleView();
    ASSERT_NE(title, nullptr);
    const QRect titleInBar(title->mapTo(bar, QPoint(0, 0)), title->size());
    const QRect settingsInBar(chat->barBtnEditRoom()->mapTo(bar, QPoint(0, 0)),
                              chat->barBtnEditRoom()->size());
    const QRect backInBar(chat->backBarBtn()->mapTo(bar, QPoint(0, 0)), chat->backBarBtn()->size());
    EXPECT_LT(titleInBar.right(), settingsInBar.left());
    EXPECT_GT(titleInBar.left(), backInBar.right());
    // The topic is cut short with an ellipsis, and nothing of it is drawn past the title's place.
    for (QLabel* label : title->findChildren<QLabel*>()) {
        EXPECT_LE(label->geometry().right(), title->width() - 1) << label->text().toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
    }
    const QStringList texts = [&] {
        QStringList found;
        for (QLabel* label : title->findChildren<QLabel*>())
            found.append(label->text());
        return found;
    }();
    EXPECT_TRUE(texts.filter(QStringLiteral("The longest room")).value(0).endsWith(QChar(0x2026)))
        << texts.join(" | ").toStdString();
    expectReadableBar(bar);
}

TEST_F(LobbyLooksTest, TheBackLabelOfTheChatScreensCanBeReadOnTheBar) {
    JoinRoomsVC* chats = show<JoinRoomsVC>(JoinRoomsVC::storyboardID);
    waitUntilLoaded(chats);
    auto* next = new platform::Screen;
    next->setTitle(QStringLiteral("Lobby"));
    navigation->pushScreen(next, false);
    ASSERT_TRUE(navigation->navigationBar()->backButton()->isVisibleTo(navigation->navigationBar()));
    expectReadableBar(navigation->navigationBar());
}

TEST_F(LobbyLooksTest, WithoutAMicrophoneTheButtonSaysSoAndStaysOff) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openLobby(hostedRoom(alice.id, 3, "Talk", true));
    waitUntilLoaded(chat);
    ASSERT_TRUE(chat->btnMic()->isEnabled());
    // The sound input the lobby is told to hear is not there.
    platform::UserDefaults::standard().setValue(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"),
                                                QStringLiteral("/nonexistent/microphone.wav"));
    chat->btnMic()->click();
    platform::UserDefaults::standard().remove(QStringLiteral("VELTRANO_SOUND_INPUT_FILE"));

    const QList<platform::Alert*> shown = alerts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0]->message().contains(QStringLiteral("No microphone was found")))
        << shown[0]->message().toStdString();
    EXPECT_FALSE(chat->bMicEnabled());
    EXPECT_EQ(chat->btnMic()->property("imageName").toString(), QStringLiteral("icon_voice_off.png"));
}

// The microphone switched off is drawn dark enough to be read on the grey input bar, as the bar's texts are:
// its body against every pixel of the bar's margin above it.
TEST_F(LobbyLooksTest, TheMicrophoneOffCanBeReadOnTheInputBar) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openLobby(hostedRoom(alice.id, 3, "Talk", true));
    waitUntilLoaded(chat);
    ASSERT_FALSE(chat->bMicEnabled());
    QWidget* window = chat->window();
    const QImage drawn = window->grab().toImage();
    QWidget* bar = chat->btnMic()->parentWidget();
    const QRect barRect(bar->mapTo(window, QPoint(0, 0)), bar->size());
    const QRect mic(chat->btnMic()->mapTo(window, QPoint(0, 0)), chat->btnMic()->size());
    // The middle of the microphone's body, clear of the line across it.
    const QColor body = drawn.pixelColor(mic.left() + mic.width() / 2, mic.top() + mic.height() * 8 / 30);
    for (int x = barRect.left(); x <= barRect.right(); ++x)
        ASSERT_GE(contrast(body, drawn.pixelColor(x, (barRect.top() + mic.top()) / 2)), 4.5) << x;
}

} // namespace
