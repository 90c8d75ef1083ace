#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <chrono>

namespace platform {

// The program's access to HTTP(S). Every network client (the REST client, remote pictures, the social
// networks, the help page) makes its requests through one of these, so all of them hold the same rules:
// - an https request verifies the chain and the host name against the system's authorities and those of the
//   PEM file named by the setting "VELTRANO_BACKEND_CA_FILE" (a self-hosted backend and its stand-ins);
// - only http and https addresses are fetched: a file: or qrc: address that came in with outside data fails
//   as an unreachable one does;
// - a reply body above the size limit is given up as soon as it is announced or more than that has arrived
//   unread, or taken by takeArrived(), so a reply that never ends costs no more memory than the limit;
// - a request that has no complete answer within the time limit is given up.
// A request given up ends like any failed one: finished() with an error; failureText() tells why. As the
// application ends (endAll), the requests still running are given up and the managers' threads end.
class NetworkAccess : public QNetworkAccessManager {
    Q_OBJECT

public:
    // The largest reply of the backend is a room list: a room with its host and users takes about 1.5 KiB,
    // so a list of ten thousand busy rooms is some 15 MiB. Twice that leaves room to spare for the largest
    // list a real backend sends, and still bounds what a broken or hostile server can make us hold.
    static constexpr qint64 kDefaultMaxReplyBytes = 32 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{30000};
    static constexpr const char* kCaFileKey = "VELTRANO_BACKEND_CA_FILE";

    explicit NetworkAccess(QObject* parent = nullptr);
    ~NetworkAccess() override;

    // For the requests that start from now on.
    void setMaxReplyBytes(qint64 bytes) { maxReplyBytes_ = bytes; }
    qint64 maxReplyBytes() const { return maxReplyBytes_; }
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }
    std::chrono::milliseconds timeLimit() const { return timeLimit_; }

    // What every https request verifies against: the system's authorities and those of the CA file setting,
    // read again whenever the setting names another file.
    static QSslConfiguration tlsConfiguration();
    // Why a finished reply failed: the rule it broke, else the transport's own text.
    static QString failureText(const QNetworkReply* reply);
    // Moves what has arrived of a reply of this class to the end of body, first reserving the length the
    // reply announced: a client that takes a large body as it arrives holds it once and at its size, where
    // reading it whole at the end holds the arrived pieces and a copy grown past its size. Gives the reply
    // up, and returns false, once the body would pass the size limit.
    static bool takeArrived(QNetworkReply* reply, QByteArray& body);
    // For a client that makes a reply wait on purpose, so that the wait is not the server's: held, the
    // reply's time limit stops counting; let go, it counts afresh from then.
    static void holdTimeLimit(QNetworkReply* reply, bool held);
    // The application's end, for the managers of the calling thread: every reply still running is aborted,
    // every reply left is deleted, and the connections kept for later requests are closed, which ends the
    // managers' HTTP threads and waits for them. Once the application has gone, no thread is handed sockets'
    // events any more, so a connection left open would keep its thread spinning until the process ends. Runs
    // by itself while the application object is being destroyed.
    static void endAll();

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    qint64 maxReplyBytes_ = kDefaultMaxReplyBytes;
    std::chrono::milliseconds timeLimit_ = kDefaultTimeLimit;
};

} // namespace platform
