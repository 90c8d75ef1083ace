// A stand-in for the VPN tunnel provider, for tests and local runs. It reads what the application hands it on
// standard input (one JSON object with "configuration", "options" and "profileFolder"), then plays a script
// of steps taken from the environment variable VELTRANO_FAKE_TUNNEL_SCRIPT, comma-separated:
//   connecting | connected | reasserting | disconnecting   print that status line
//   error=TEXT    write TEXT as the tunnel's error into the app group's defaults
//   exit=N        end with exit status N
//   wait          wait until asked to stop (SIGTERM), then print "disconnecting"
//   sleep=MS      take MS milliseconds (to take a tunnel down, say)
// The script ends with exit status 0. The default script is "connected,wait". When
// VELTRANO_FAKE_TUNNEL_RECORD names a file, the input is copied there (owner-only) so tests can read what the
// provider was given.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

namespace {

const char* const appGroupSuite = "group.com.quellorin.veltrano";
const char* const errorKey = "com.quellorin.veltrano.vpnprovider.error.mcpe-error";

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void writeError(const QString& profileFolder, const QString& text) {
    QSettings group(profileFolder + QLatin1Char('/') + QLatin1String(appGroupSuite) + QStringLiteral(".ini"),
                    QSettings::IniFormat);
    group.setValue(QLatin1String(errorKey), text);
    group.sync();
}

void record(const char* path, const std::string& input) {
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::WriteOnly, QFile::ReadOwner | QFile::WriteOwner))
        file.write(input.data(), qint64(input.size()));
}

void waitForStop() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    int received = 0;
    sigwait(&stop, &received);
}

} // namespace

int main() {
    // Blocked from the start so a stop that comes early is still seen by the waiting step.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, nullptr);

    const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    if (const char* path = std::getenv("VELTRANO_FAKE_TUNNEL_RECORD"))
        record(path, input);
    const QJsonDocument handOver = QJsonDocument::fromJson(QByteArray::fromStdString(input));
    if (!handOver.isObject() || !handOver.object().value(QStringLiteral("options")).isObject()) {
        std::fprintf(stderr, "fake-tunnel-provider: the input is not a start request\n");
        return 2;
    }
    const QString profileFolder = handOver.object().value(QStringLiteral("profileFolder")).toString();

    const char* script = std::getenv("VELTRANO_FAKE_TUNNEL_SCRIPT");
    for (const QString& step :
         QString::fromLocal8Bit(script ? script : "connected,wait").split(QLatin1Char(','))) {
        if (step.startsWith(QStringLiteral("error="))) {
            writeError(profileFolder, step.mid(6));
        } else if (step.startsWith(QStringLiteral("exit="))) {
            return step.mid(5).toInt();
        } else if (step.startsWith(QStringLiteral("sleep="))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.mid(6).toInt()));
        } else if (step == QStringLiteral("wait")) {
            waitForStop();
            say("disconnecting");
        } else {
            say(step.toLocal8Bit().constData());
        }
    }
    return 0;
}
