#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Drives a running application the way a player would, on commands that arrive one a line on standard input.
// Each command gets one reply line on standard output, "@@ ok ..." or "@@ fail ...", so the application's own
// output never passes for a reply. Widgets are found by object name or by the text the player sees; a command
// that waits polls the screen from the event loop, so the application goes on running meanwhile; its reply
// says how many milliseconds it waited and how many have passed since the driver started.
//
//   tap NAME              clicks the visible, enabled button (or the alert button) of that name or text
//   fill NAME|TEXT        puts TEXT into the visible line or text field of that name or placeholder
//   row TEXT              taps the visible table row that shows TEXT
//   wait SECONDS TEXT     until TEXT shows (a label, a button or an alert)
//   signed-in SECONDS     until the player is signed in to the backend
//   gone SECONDS TEXT     until TEXT no longer shows
//   bubble SECONDS TEXT   until an incoming message bubble shows TEXT
//   alert                 the newest alert on show: "title|message|button,button"
//   screen                the class of the screen on top of the centre's navigation
//   grab PATH             saves a picture of the window as PATH (PNG)
class PlayerDriver : public QObject {
public:
    PlayerDriver();

private:
    void readCommands();
    void run(const QString& line);
    void reply(bool ok, const QString& text);
    // Polls `found` every few milliseconds until it holds or the limit passes.
    void waitUntil(int seconds, std::function<bool()> found, const QString& what);

    QString tap(const QString& name);
    QString fill(const QString& name, const QString& text);
    QString tapRow(const QString& text);
    bool incomingBubbleShows(const QString& text) const;
    static QString newestAlert();
    static QString topScreen();
    static QStringList textsOnShow();

    QSocketNotifier input_;
    QByteArray buffer_;
    QStringList queue_;
    bool busy_ = false;
    QTimer poll_;
    QElapsedTimer waited_;
    QElapsedTimer sinceStart_;
};
