#include "PlayerProcess.h"

#include "EndsWithTheTest.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>

PlayerProcess::PlayerProcess(const QString& name, const std::map<QString, QString>& settings) : name_(name) {
    QSettings defaults(profile_.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    for (const auto& [key, value] : settings)
        defaults.setValue(key, value);
}

PlayerProcess::~PlayerProcess() {
    if (process_.state() == QProcess::NotRunning)
        return;
    // A player that hangs is ended by its process id.
    if (!quit(10000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool PlayerProcess::quit(int limitMillis) {
    process_.closeWriteChannel();
    return process_.state() == QProcess::NotRunning || process_.waitForFinished(limitMillis);
}

bool PlayerProcess::start(const std::string& ns, const QString& playerID, const QString& alias) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile_.path());
    environment.insert(QStringLiteral("VELTRANO_FAKE_TUNNEL_RECORD"), tunnelRecord());
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(profile_.filePath(QStringLiteral("stderr.log")));
    endWithTheTest(process_);
    process_.start(QStringLiteral("ip"),
                   {QStringLiteral("netns"), QStringLiteral("exec"), QString::fromStdString(ns),
                    QStringLiteral(VELTRANO_E2E_PLAYER), QStringLiteral("--profile"), profile_.path(),
                    QStringLiteral("--player"), playerID, QStringLiteral("--alias"), alias});
    return process_.waitForStarted(10000);
}

PlayerProcess::Reply PlayerProcess::command(const QString& line, int limitMillis) {
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(5000);
    const QDeadlineTimer deadline(limitMillis);
    while (true) {
        output_ += process_.readAllStandardOutput();
        for (qsizetype end = output_.indexOf('\n'); end >= 0; end = output_.indexOf('\n')) {
            const QString reply = QString::fromUtf8(output_.left(end));
            output_.remove(0, end + 1);
            if (reply.startsWith(QLatin1String("@@ ok ")))
                return {true, reply.mid(6)};
            if (reply.startsWith(QLatin1String("@@ fail ")))
                return {false, reply.mid(8)};
        }
        if (process_.state() == QProcess::NotRunning)
            return {false, name_ + QStringLiteral(" has ended: ") + log().right(2000)};
        if (deadline.hasExpired())
            return {false, name_ + QStringLiteral(": no reply to \"") + line + QStringLiteral("\"")};
        process_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 500)));
    }
}

QString PlayerProcess::log() const {
    QFile file(profile_.filePath(QStringLiteral("stderr.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
