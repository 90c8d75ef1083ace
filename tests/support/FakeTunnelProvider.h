#pragma once

#include "platform/UserDefaults.h"
#include "platform/tunnel/TunnelConnection.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <optional>
#include <unistd.h>

namespace testsupport {

// Drives tools/fake-tunnel-provider: sets it up as the provider program of a bundle identifier, scripts it
// through its environment variables, and finds the running provider among this process's children.
// Tests that use it define VELTRANO_FAKE_TUNNEL_PROVIDER as the program's path.
struct FakeTunnelProvider {
    static void setUpFor(const QString& providerBundleIdentifier) {
        platform::UserDefaults::standard().setValue(
            platform::tunnel::TunnelConnection::providerProgramKey(providerBundleIdentifier),
            QStringLiteral(VELTRANO_FAKE_TUNNEL_PROVIDER));
    }

    // The steps of the fake's script (see its main.cpp); empty restores the default "connected,wait".
    static void script(const char* steps) {
        if (*steps)
            qputenv("VELTRANO_FAKE_TUNNEL_SCRIPT", steps);
        else
            qunsetenv("VELTRANO_FAKE_TUNNEL_SCRIPT");
    }

    // Makes the fake copy its standard input into the file.
    static void recordInputTo(const QString& path) {
        qputenv("VELTRANO_FAKE_TUNNEL_RECORD", path.toLocal8Bit());
    }

    // The process identifier of the running fake started by this process, if any.
    static std::optional<pid_t> runningPid() {
        const QString self = QString::number(getpid());
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool isPid = false;
            entry.toInt(&isPid);
            if (!isPid)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (comm) state ppid ...": the command name may hold spaces, so read after the last ')'.
            const QByteArray text = stat.readAll();
            const QByteArray comm =
                text.mid(text.indexOf('(') + 1, text.lastIndexOf(')') - text.indexOf('(') - 1);
            const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (comm.startsWith("fake-tunnel") && rest.size() > 1 && rest[1] == self.toLatin1())
                return entry.toInt();
        }
        return std::nullopt;
    }

    // A file of /proc/<pid>, such as "cmdline" or "environ".
    static QByteArray procFile(pid_t pid, const char* name) {
        QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace testsupport
