#include "TwoPlayerFixture.h"

#include "support/CoreApplication.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

// Last: it undefines Qt's "signals".
#include "support/SecretServiceSession.h"

namespace {

const QString kSpeechFile = QStringLiteral("speech.wav");
const QString kHeardFile = QStringLiteral("heard.wav");
// Time after the speech for its last frames to arrive and be played.
constexpr unsigned long kSpeechTailMillis = 1500;

} // namespace

void TwoPlayerFixture::startLab(netns::NatLab::Mapping mapping) {
    const std::string missing = netns::NetworkNamespaces::unavailableReason();
    if (!missing.empty())
        GTEST_SKIP() << "the two-player test needs network namespaces: " << missing;
    testsupport::ensureCoreApplication();
    ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
    std::string error;
    said = testsupport::speech(sound.path().toStdString(), error);
    ASSERT_GT(said.size(), 16000u) << "espeak-ng and sox make the speech; run scripts/setup. " << error;
    lab = std::make_unique<TwoPlayerLab>(mapping);
    ASSERT_EQ(lab->error(), "");
    alex = lab->player(QStringLiteral("Alex"),
                       {{QStringLiteral("VELTRANO_SOUND_INPUT_FILE"), sound.filePath(kSpeechFile)}});
    bea = lab->player(QStringLiteral("Bea"),
                      {{QStringLiteral("VELTRANO_SOUND_OUTPUT_FILE"), sound.filePath(kHeardFile)}});
    clock_.start();
}

void TwoPlayerFixture::TearDown() {
    if (!HasFailure())
        return;
    for (PlayerProcess* player : {alex.get(), bea.get()}) {
        if (player)
            player->command(QStringLiteral("grab e2e-%1.png").arg(player->name()), 10000);
    }
}

QString TwoPlayerFixture::step(PlayerProcess& player, const QString& command, int limitMillis) {
    if (HasFailure())
        return QString();
    const PlayerProcess::Reply reply = player.command(command, limitMillis);
    EXPECT_TRUE(reply.ok) << player.name().toStdString() << ": " << command.toStdString() << ": "
                          << reply.text.toStdString() << "\n--- log of " << player.name().toStdString()
                          << " ---\n"
                          << player.log().right(4000).toStdString();
    return reply.ok ? reply.text : QString();
}

std::pair<qint64, qint64> TwoPlayerFixture::waitFor(PlayerProcess& player, const char* kind, int seconds,
                                                    const QString& text) {
    const QStringList times =
        step(player, QStringLiteral("%1 %2 %3").arg(QLatin1String(kind)).arg(seconds).arg(text)).split(' ');
    return {times.value(0).toLongLong(), times.value(1).toLongLong()};
}

std::pair<qint64, qint64> TwoPlayerFixture::signIn() {
    EXPECT_TRUE(alex->start(lab->nat.peerA, QStringLiteral("G:200000001"), QStringLiteral("Alex")));
    EXPECT_TRUE(bea->start(lab->nat.peerB, QStringLiteral("G:200000002"), QStringLiteral("Bea")));
    const qint64 alexSignedIn = waitFor(*alex, "signed-in", kSignInSeconds).second;
    const qint64 beaSignedIn = waitFor(*bea, "signed-in", kSignInSeconds).second;
    // The start-up's loading view goes, without an alert.
    waitFor(*alex, "gone", kStepSeconds, QStringLiteral("Connecting to service..."));
    waitFor(*bea, "gone", kStepSeconds, QStringLiteral("Connecting to service..."));
    EXPECT_EQ(step(*alex, QStringLiteral("alert")), QString());
    EXPECT_EQ(step(*bea, QStringLiteral("alert")), QString());
    return {alexSignedIn, beaSignedIn};
}

void TwoPlayerFixture::hostServer(const QString& topic) {
    step(*alex, QStringLiteral("tap Host a Server"));
    step(*alex, QStringLiteral("tap barBtnNewRoom"));
    step(*alex, QStringLiteral("fill Server Title|") + topic);
    step(*alex, QStringLiteral("fill Server Description|A world in the clouds"));
    step(*alex, QStringLiteral("tap Voice"));
    step(*alex, QStringLiteral("tap Done"));
    waitFor(*alex, "wait", kStepSeconds, topic);
    step(*alex, QStringLiteral("row ") + topic);
    hostTappedAt_ = clock_.elapsed();
    // The lobby opens once the backend has the hub.
    waitFor(*alex, "wait", kStepSeconds, QStringLiteral("Send"));
}

qint64 TwoPlayerFixture::joinServer(const QString& topic) {
    step(*bea, QStringLiteral("tap Join a Server"));
    waitFor(*bea, "wait", kStepSeconds, topic);
    const qint64 listed = clock_.elapsed() - hostTappedAt_;
    step(*bea, QStringLiteral("row ") + topic);
    joinedAt_ = QDateTime::currentDateTime();
    return listed;
}

qint64 TwoPlayerFixture::firstDirectDelivery() const {
    // Log lines start with the local time, "yyyy-MM-dd HH:mm:ss.zzz".
    for (const QString& line : bea->log().split(QLatin1Char('\n'))) {
        if (!line.contains(QLatin1String("RecvPingResponse")))
            continue;
        const QDateTime at = QDateTime::fromString(line.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        if (at.isValid() && at >= joinedAt_)
            return joinedAt_.msecsTo(at);
    }
    return -1;
}

void TwoPlayerFixture::speak() {
    // The lobby's voice runs while the microphone is on: Bea's too, or her mixer plays nothing.
    step(*bea, QStringLiteral("tap btnMic"));
    step(*alex, QStringLiteral("tap btnMic"));
    alexMicOnAt_ = clock_.elapsed();
    // The microphone plays the file at the pace of speech.
    QThread::msleep(said.size() * 1000 / 16000 + kSpeechTailMillis);
    step(*alex, QStringLiteral("tap btnMic"));
    step(*bea, QStringLiteral("tap btnMic"));
}

HeardSpeech TwoPlayerFixture::heardByBea() {
    heardReadAt_ = clock_.elapsed();
    return HeardSpeech::compare(said, recordedSamples(sound.filePath(kHeardFile).toStdString()));
}

qint64 TwoPlayerFixture::roomOfTunnel(const PlayerProcess& player) {
    QFile input(player.tunnelRecord());
    if (!input.open(QIODevice::ReadOnly))
        return -1;
    const QJsonObject options =
        QJsonDocument::fromJson(input.readAll()).object().value(QStringLiteral("options")).toObject();
    for (auto option = options.begin(); option != options.end(); ++option) {
        if (option.key().endsWith(QLatin1String(".chat-identifier")))
            return option.value().toInteger(-1);
    }
    return -1;
}
