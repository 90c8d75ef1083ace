#pragma once

#include "platform/gamecenter/Player.h"
#include "platform/ui/Screen.h"

#include <QList>
#include <functional>

class QListWidget;

namespace platform {

// Lists the players of the directory; choosing one signs that player in and closes the screen.
class GameCenterSignInScreen : public Screen {
    Q_OBJECT

public:
    using Chosen = std::function<void(const Player& player)>;

    GameCenterSignInScreen(QList<Player> players, Chosen chosen);

    // Signs in the listed player with that identifier; false when none is listed.
    bool choosePlayer(const QString& playerID);
    const QList<Player>& players() const { return players_; }

protected:
    void viewDidLoad() override;

private:
    QList<Player> players_;
    Chosen chosen_;
    QListWidget* list_ = nullptr;
};

} // namespace platform
