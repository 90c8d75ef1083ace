#pragma once

#include "HeardSpeech.h"
#include "TwoPlayerLab.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// Two players in the NAT lab, with the steps of the main road each test goes through. Alex's microphone
// is a WAV file of speech; what Bea's lobby plays is recorded. The lab needs root; without it the test is
// skipped and says why.
class TwoPlayerFixture : public testing::Test {
protected:
    // Generous limits: they only keep a broken run from hanging.
    static constexpr int kSignInSeconds = 60;
    static constexpr int kStepSeconds = 30;

    void startLab(netns::NatLab::Mapping mapping);
    // After a failure, each player's window is saved as e2e-<name>.png in the working folder.
    void TearDown() override;

    // Runs a driver command that must succeed; gives its reply. Once a step has failed, the later ones are
    // not tried: each would only wait for its limit.
    QString step(PlayerProcess& player, const QString& command, int limitMillis = 90000);
    // A wait command; gives how long it waited and how long the player has run, in milliseconds.
    std::pair<qint64, qint64> waitFor(PlayerProcess& player, const char* kind, int seconds,
                                      const QString& text = QString());

    // Starts both players and waits until both are signed in; gives each one's time from start to signed in.
    std::pair<qint64, qint64> signIn();
    // Alex hosts a new user server with voice from the Servers menu: own rooms, the room form, then a tap
    // on it.
    void hostServer(const QString& topic);
    // Bea opens the join list, waits until the server is listed there and joins it; gives how long after
    // the host's tap it was listed.
    qint64 joinServer(const QString& topic);
    // Milliseconds from Bea's join to the first datagram her switch took straight from Alex's public address
    // (the answer to a ping), from her log; -1 when none came, so everything went through the relay.
    qint64 firstDirectDelivery() const;
    // Bea and Alex switch their microphones on, Alex says the speech (Bea's microphone hears silence), and
    // both switch them off again.
    void speak();
    // What Bea's lobby played of Alex's speech so far.
    HeardSpeech heardByBea();
    // From Alex's microphone to Bea's speaker, in milliseconds, about: her recording grows at the pace of
    // real time, so its end is when it was read, and the speech starts (offset) samples into it.
    qint64 voiceDelay(const HeardSpeech& heard) const {
        return heardReadAt_ - qint64(heard.heardSamples - std::size_t(heard.offset)) / 16 - alexMicOnAt_;
    }

    // The room the player's tunnel provider was started for, from the start options it read; -1 when none.
    static qint64 roomOfTunnel(const PlayerProcess& player);

    std::unique_ptr<TwoPlayerLab> lab;
    std::unique_ptr<PlayerProcess> alex, bea;
    QTemporaryDir sound;
    testsupport::Samples said;

private:
    qint64 hostTappedAt_ = 0;
    QDateTime joinedAt_;
    qint64 alexMicOnAt_ = 0;
    qint64 heardReadAt_ = 0;
    QElapsedTimer clock_;
};
