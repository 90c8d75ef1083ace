/*
 * Turns command lines from standard input into actions on the application's visible widgets, and
 * writes one reply line for each command. readCommands splits the input into lines and queues
 * them. run carries out one command at a time and sets busy_ until reply clears it; reply then
 * starts the next queued command from the event loop. A waiting command puts a check on the shared
 * poll_ timer through waitUntil and replies only when the check holds or time runs out, so no
 * later command starts while a wait is pending. Widgets are looked up through onShow, alertsOnShow
 * and textsOnShow.
 */
#include "PlayerDriver.h"

#include "app/AppDelegate.h"
#include "platform/ui/Alert.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>
#include <unistd.h>

namespace {

// A check every 20 ms, so a wait of 5 seconds polls about 250 times.
constexpr int kPollMillis = 20;

// Every visible widget of type W in the application's windows.
template <typename W> QList<W*> onShow() {
    QList<W*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // The top-level window itself is tested because findChildren returns only its descendants.
        if (auto* self = qobject_cast<W*>(window))
            found.append(self);
        for (W* widget : window->findChildren<W*>()) {
            // In Qt, isVisible is false while any ancestor is hidden, so widgets on hidden pages
            // are skipped.
            if (widget->isVisible())
                found.append(widget);
        }
    }
    return found;
}

QList<platform::Alert*> alertsOnShow() {
    QList<platform::Alert*> alerts;
    // Unlike onShow, every top-level window is asked, visible or not. The order follows
    // topLevelWidgets, and newestAlert relies on that order by taking the last alert.
    for (QWidget* window : QApplication::topLevelWidgets())
        alerts.append(platform::Alert::presentedIn(window));
    return alerts;
}

bool showsText(QWidget* widget, const QString& text) {
    // This is a substring match on visible child labels, so "Hi" matches a label "Hi Alex". A
    // widget that is itself the label is not tested.
    for (QLabel* label : widget->findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().contains(text))
            return true;
    }
    return false;
}

} // namespace

PlayerDriver::PlayerDriver() : input_(STDIN_FILENO, QSocketNotifier::Read) {
    // poll_ gets its interval here but runs only inside waitUntil. sinceStart_ is the base for the
    // second number in every wait reply.
    connect(&input_, &QSocketNotifier::activated, this, &PlayerDriver::readCommands);
    poll_.setInterval(kPollMillis);
    sinceStart_.start();
}

void PlayerDriver::readCommands() {
    char chunk[4096];
    const ssize_t read = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // A read of 0 means end of file and a negative read means an error. Either way, the notifier
    // is disabled so it cannot fire again, and the application quits.
    if (read <= 0) {
        // The test has gone: so does the player.
        input_.setEnabled(false);
        QApplication::quit();
        return;
    }
    // Bytes are kept across reads so that a line split between two chunks is joined. For example,
    // "tap OK\nfill a|" queues "tap OK" and keeps "fill a|" until its newline arrives. Decoding a
    // whole line at once also keeps a UTF-8 character split between chunks intact.
    buffer_.append(chunk, read);
    for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
        queue_.append(QString::fromUtf8(buffer_.left(end)));
        buffer_.remove(0, end + 1);
    }
    // Only an idle driver starts a command here; the rest are started one by one from reply.
    if (!busy_ && !queue_.isEmpty())
        run(queue_.takeFirst());
}

void PlayerDriver::reply(bool ok, const QString& text) {
    QString line = (ok ? QStringLiteral("@@ ok ") : QStringLiteral("@@ fail ")) + text;
    // The test reads replies line by line, so text that spans lines, such as an alert message, is
    // flattened to one line.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fputs(line.toUtf8().append('\n').constData(), stdout);
    // Flushed at once, since standard output to a pipe is buffered and the test would otherwise
    // block waiting for the line.
    std::fflush(stdout);
    busy_ = false;
    // The next command goes through a zero-delay timer, not a direct call, so run is not
    // re-entered from inside the command or poll check that just replied. busy_ is checked again
    // because readCommands may have started a command in the meantime.
    if (!queue_.isEmpty())
        QTimer::singleShot(0, this, [this] {
            if (!busy_ && !queue_.isEmpty())
                run(queue_.takeFirst());
        });
}

void PlayerDriver::run(const QString& line) {
    busy_ = true;
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    // An empty error string means success, and the reply then echoes the command's own argument.
    const auto answer = [this](const QString& error, const QString& done) {
        reply(error.isEmpty(), error.isEmpty() ? done : error);
    };
    if (command == QLatin1String("tap")) {
        answer(tap(rest), rest);
    } else if (command == QLatin1String("fill")) {
        answer(fill(rest.section(QLatin1Char('|'), 0, 0), rest.section(QLatin1Char('|'), 1)), rest);
    } else if (command == QLatin1String("row")) {
        answer(tapRow(rest), rest);
    } else if (command == QLatin1String("wait") || command == QLatin1String("gone") ||
               command == QLatin1String("bubble")) {
        // "wait 30 All Set!" gives 30 seconds and the text "All Set!". A seconds field that is not
        // a number reads as 0 and fails on the first poll that finds nothing.
        const int seconds = rest.section(QLatin1Char(' '), 0, 0).toInt();
        const QString text = rest.section(QLatin1Char(' '), 1);
        // Texts are joined with newlines, which no command text can contain because commands are
        // split on them, so a match cannot span two widgets. "gone" waits for that same match to
        // become false.
        const bool shown = command != QLatin1String("gone");
        if (command == QLatin1String("bubble"))
            waitUntil(
                seconds, [this, text] { return incomingBubbleShows(text); }, text);
        else
            waitUntil(
                seconds,
                [text, shown] { return textsOnShow().join(QLatin1Char('\n')).contains(text) == shown; },
                text);
    } else if (command == QLatin1String("signed-in")) {
        // getAppDelegate is tested for null first, so the wait can begin before the application
        // has one.
        waitUntil(
            rest.toInt(), [] { return getAppDelegate() && getAppDelegate()->userLoggedIn(); },
            QStringLiteral("a signed-in user"));
    } else if (command == QLatin1String("alert")) {
        // This always replies ok; with no alert on show, the text is empty.
        reply(true, newestAlert());
    } else if (command == QLatin1String("screen")) {
        reply(true, topScreen());
    } else if (command == QLatin1String("grab")) {
        const QList<QWidget*> windows = onShow<QWidget>();
        // The picture is of the window that holds the first visible widget found. The reply fails
        // when nothing is visible or the save fails.
        const bool saved = !windows.isEmpty() && windows.first()->window()->grab().save(rest);
        reply(saved, rest);
    } else {
        reply(false, QStringLiteral("unknown command: ") + line);
    }
}

void PlayerDriver::waitUntil(int seconds, std::function<bool()> found, const QString& what) {
    waited_.start();
    // All waits share poll_, so the previous wait's check is disconnected first; without this, an
    // old check would fire too and send a second reply. waited_ restarts for every wait.
    poll_.disconnect();
    const auto check = [this, seconds, found = std::move(found), what] {
        if (found()) {
            poll_.stop();
            // The reply holds milliseconds waited, then milliseconds since start, e.g. "@@ ok 340
            // 12500".
            reply(true, QStringLiteral("%1 %2").arg(waited_.elapsed()).arg(sinceStart_.elapsed()));
        } else if (waited_.elapsed() > seconds * 1000) {
            poll_.stop();
            reply(false, QStringLiteral("no \"%1\" after %2 s; on show: %3")
                             .arg(what)
                             .arg(seconds)
                             .arg(textsOnShow().join(QLatin1String(" | "))));
        }
    };
    connect(&poll_, &QTimer::timeout, this, check);
    poll_.start();
}

QString PlayerDriver::tap(const QString& name) {
    // Alerts are tried before ordinary buttons, so an alert's "OK" wins over a same-named button
    // behind it. If the alert does not take the tap, the search goes on.
    for (platform::Alert* alert : alertsOnShow()) {
        if (alert->buttonTitles().contains(name) && alert->tapButton(name))
            return QString();
    }
    for (QAbstractButton* button : onShow<QAbstractButton>()) {
        if (button->objectName() == name || button->text() == name || button->accessibleName() == name) {
            // The first matching button decides the result: a disabled match fails the command
            // instead of looking for another button.
            if (!button->isEnabled())
                return QStringLiteral("\"%1\" is disabled").arg(name);
            button->click();
            return QString();
        }
    }
    return QStringLiteral("no button \"%1\" on show; on show: %2").arg(name, textsOnShow().join(" | "));
}

QString PlayerDriver::fill(const QString& name, const QString& text) {
    // Line edits are searched before plain-text edits, each by object name or placeholder; the
    // first match takes the text.
    for (QLineEdit* edit : onShow<QLineEdit>()) {
        if (edit->objectName() == name || edit->placeholderText() == name) {
            edit->setText(text);
            return QString();
        }
    }
    for (QPlainTextEdit* edit : onShow<QPlainTextEdit>()) {
        if (edit->objectName() == name || edit->placeholderText() == name) {
            edit->setPlainText(text);
            return QString();
        }
    }
    return QStringLiteral("no field \"%1\" on show").arg(name);
}

QString PlayerDriver::tapRow(const QString& text) {
    for (platform::TableView* table : onShow<platform::TableView>()) {
        for (int section = 0; section < table->numberOfSections(); ++section) {
            for (int row = 0; row < table->numberOfRows(section); ++row) {
                // A row out of sight is scrolled to, as a player would.
                table->scrollToRow({section, row}, false);
                platform::TableViewCell* cell = table->cellForRow({section, row});
                // A null cell is passed over. The first matching row in section and row order is
                // selected.
                if (cell && showsText(cell, text)) {
                    table->selectRow({section, row});
                    return QString();
                }
            }
        }
    }
    return QStringLiteral("no row shows \"%1\"; on show: %2").arg(text, textsOnShow().join(" | "));
}

bool PlayerDriver::incomingBubbleShows(const QString& text) const {
    for (QWidget* cell : onShow<QWidget>()) {
        // A cell counts as incoming only if its class inherits MessageTVCell and it holds a label
        // named bg_chat_other. A bubble without that label does not count, even when it shows the
        // same text.
        if (cell->inherits("MessageTVCell") && cell->findChild<QLabel*>(QStringLiteral("bg_chat_other")) &&
            showsText(cell, text))
            return true;
    }
    return false;
}

QString PlayerDriver::newestAlert() {
    const QList<platform::Alert*> alerts = alertsOnShow();
    if (alerts.isEmpty())
        return QString();
    // The last alert in alertsOnShow order, e.g. "Info|If you leave the Lobby, the server will be
    // taken offline.|Leave,Cancel".
    const platform::Alert* alert = alerts.last();
    return alert->title() + QLatin1Char('|') + alert->message() + QLatin1Char('|') +
           alert->buttonTitles().join(QLatin1Char(','));
}

QString PlayerDriver::topScreen() {
    QStringList screens;
    for (platform::NavigationController* navigation : onShow<platform::NavigationController>()) {
        if (platform::Screen* top = navigation->topScreen())
            screens.append(QString::fromLatin1(top->metaObject()->className()));
    }
    // One class name for each visible navigation controller; two controllers give "A>B", and none
    // gives an empty string.
    return screens.join(QLatin1Char('>'));
}

// Alert titles and messages come first, then non-empty label texts, then non-empty button texts.
// The same list serves wait matching and the "on show" part of failure replies.
QStringList PlayerDriver::textsOnShow() {
    QStringList texts;
    for (platform::Alert* alert : alertsOnShow())
        texts << alert->title() << alert->message();
    for (QLabel* label : onShow<QLabel>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    for (QAbstractButton* button : onShow<QAbstractButton>()) {
        if (!button->text().isEmpty())
            texts << button->text();
    }
    return texts;
}
