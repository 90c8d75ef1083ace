/*
 * Builds a heading and a list with one row per given player, each row carrying the player's
 * identifier as item data. Clicking or activating a row goes through choosePlayer, which looks the
 * identifier up among the players, dismisses the screen and then hands the player to the chosen
 * callback.
 */
#include "platform/gamecenter/GameCenterSignInScreen.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace platform {

GameCenterSignInScreen::GameCenterSignInScreen(QList<Player> players, Chosen chosen)
    : players_(std::move(players)), chosen_(std::move(chosen)) {}

void GameCenterSignInScreen::viewDidLoad() {
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Sign in to Game Center"), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    list_ = new QListWidget(this);
    for (const Player& player : players_) {
        // One line per player: a second line for the identifier reads as another player.
        auto* item =
            new QListWidgetItem(QStringLiteral("%1  (%2)").arg(player.alias, player.playerID), list_);
        // The identifier stored here, not the row text, is what choosePlayer matches against.
        item->setData(Qt::UserRole, player.playerID);
    }
    layout->addWidget(list_, 1);
    connect(list_, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { choosePlayer(item->data(Qt::UserRole).toString()); });
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choosePlayer(item->data(Qt::UserRole).toString()); });
}

bool GameCenterSignInScreen::choosePlayer(const QString& playerID) {
    for (const Player& player : players_) {
        if (player.playerID == playerID) {
            // The callback and the player are copied into locals before dismissScreen, so the call
            // that follows does not reach through this screen's members.
            const Chosen chosen = chosen_;
            const Player picked = player;
            dismissScreen(true);
            chosen(picked);
            return true;
        }
    }
    return false;
}

} // namespace platform
