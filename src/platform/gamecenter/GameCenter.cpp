#include "platform/gamecenter/GameCenter.h"

#include "platform/gamecenter/LocalGameCenter.h"

#include <QMutex>

namespace platform {

namespace {

QMutex sharedMutex;

std::shared_ptr<GameCenter>& sharedSlot() {
    static std::shared_ptr<GameCenter> slot;
    return slot;
}

} // namespace

GameCenter& GameCenter::shared() {
    QMutexLocker lock(&sharedMutex);
    std::shared_ptr<GameCenter>& slot = sharedSlot();
    if (!slot) {
        // Nothing installed: a game network without a player, which says how to choose one.
        slot = std::make_shared<LocalGameCenter>(std::nullopt, PlayerDirectory(), QString());
    }
    return *slot;
}

void GameCenter::setShared(std::shared_ptr<GameCenter> gameCenter) {
    QMutexLocker lock(&sharedMutex);
    sharedSlot() = std::move(gameCenter);
}

} // namespace platform
