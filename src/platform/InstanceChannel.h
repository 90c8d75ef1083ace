#pragma once

#include <QJsonObject>
#include <QLocalServer>
#include <QObject>
#include <QString>

namespace platform {

class Application;

// The running instance's door for what the phone platform would deliver from outside: remote notifications
// and incoming URLs. It listens on an owner-only local socket in the profile folder and reads one JSON object
// per line:
// {"push": {payload}} or {"url": "...", "source": "..."}. Anything else is logged and dropped.
class InstanceChannel : public QObject {
    Q_OBJECT

public:
    // Longest line accepted; a push payload is far smaller.
    static constexpr qint64 kMaxMessageSize = 64 * 1024;

    InstanceChannel(Application& application, QObject* parent = nullptr);

    // Listens at the path; false with an error text when another instance listens there or the socket cannot
    // be made.
    bool listen(const QString& socketPath, QString* error);
    QString socketPath() const { return server_.fullServerName(); }

    // Sends one message to the instance listening at the path; false with an error text when none answers.
    static bool send(const QString& socketPath, const QJsonObject& message, QString* error);

    // Hands one message to the application; false with a reason when it is not one of the two kinds.
    bool dispatch(const QByteArray& line, QString* error);

private:
    void accept();

    Application& application_;
    QLocalServer server_;
};

} // namespace platform
