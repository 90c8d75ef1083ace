#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <map>

// One player: the e2e_player program (the application with its driver) in a network namespace, with a
// profile folder of its own whose settings point at the lab's backend. Commands go to the driver on its
// standard input; each waits for the driver's reply line.
class PlayerProcess {
public:
    struct Reply {
        bool ok = false;
        QString text;
    };

    // settings: keys of the profile's standard user defaults ("Section/Key" for another section).
    PlayerProcess(const QString& name, const std::map<QString, QString>& settings);
    ~PlayerProcess();

    // Starts the player as Game Center player `playerID` with that alias inside namespace `ns`.
    bool start(const std::string& ns, const QString& playerID, const QString& alias);
    // Sends one driver command and waits (at most `limitMillis`) for its reply.
    Reply command(const QString& line, int limitMillis = 60000);
    // Closes the driver's input, on which the player quits the application as the desktop's close does, and
    // waits (at most `limitMillis`) for the program to end; false when it did not.
    bool quit(int limitMillis);

    QString name() const { return name_; }
    QString profile() const { return profile_.path(); }
    // Where the fake tunnel provider copies the start options it reads.
    QString tunnelRecord() const { return profile_.filePath(QStringLiteral("tunnel-start-options.json")); }
    // The application's own log, for a failure report.
    QString log() const;

private:
    QString name_;
    QTemporaryDir profile_;
    QProcess process_;
    QByteArray output_;
};
