#pragma once

#include "platform/gamecenter/ScriptedGameCenter.h"

#include <QList>
#include <functional>

// The scripted game network, whose player look-ups can be kept back and then answered in any order: for tests
// of what a screen does while the aliases of a reply are still being filled in.
class HeldGameCenter : public platform::ScriptedGameCenter {
public:
    void hold() { holding_ = true; }
    int held() const { return static_cast<int>(held_.size()); }
    // Answers the look-up kept back at that index, in the order they were asked.
    void answer(int index) { held_.takeAt(index)(); }
    // Answers every look-up kept back, oldest first, and holds no more.
    void release() {
        holding_ = false;
        while (!held_.isEmpty())
            answer(0);
    }

    void loadPlayers(const QStringList& identifiers, PlayersCompletion completion) override {
        if (!holding_)
            return ScriptedGameCenter::loadPlayers(identifiers, std::move(completion));
        held_.append([this, identifiers, completion = std::move(completion)] {
            ScriptedGameCenter::loadPlayers(identifiers, completion);
        });
    }

private:
    bool holding_ = false;
    QList<std::function<void()>> held_;
};
