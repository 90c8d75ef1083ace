#include "platform/NetworkAccess.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace platform {

namespace {

// Where a reply given up by a rule keeps the rule's text, and where it keeps the size limit it was made with.
constexpr const char* kFailureProperty = "veltranoFailure";
constexpr const char* kMaxBytesProperty = "veltranoMaxBytes";
// The name of the timer that gives a reply up at its time limit.
constexpr const char* kDeadlineName = "veltranoDeadline";

// An address fit for a log line: no query, user or fragment, which may carry what the log must not hold.
QString loggable(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

QString tooLargeText(qint64 maxBytes) {
    return NetworkAccess::tr("The reply is larger than %1 bytes").arg(maxBytes);
}

void giveUp(QNetworkReply* reply, const QString& why) {
    if (!reply->isRunning())
        return;
    VLOG(QStringLiteral("%1: %2").arg(loggable(reply->url()), why));
    reply->setProperty(kFailureProperty, why);
    reply->abort();
}

// Every manager alive, for the application's end.
QMutex managersMutex;
QSet<NetworkAccess*> managers;

} // namespace

void NetworkAccess::endAll() {
    QList<QPointer<NetworkAccess>> here;
    {
        QMutexLocker lock(&managersMutex);
        for (NetworkAccess* manager : std::as_const(managers)) {
            if (manager->thread() == QThread::currentThread())
                here.append(manager);
        }
    }
    for (const QPointer<NetworkAccess>& manager : std::as_const(here)) {
        QList<QPointer<QNetworkReply>> replies;
        for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
            replies.append(reply);
        for (const QPointer<QNetworkReply>& reply : std::as_const(replies)) {
            if (reply && reply->isRunning()) {
                reply->setProperty(kFailureProperty, tr("The application is ending"));
                reply->abort();
            }
        }
        // An HTTP thread may be blocked on a reply, waiting for this thread to take its call (the end of a
        // handshake); deleting the reply answers that call and cuts the reply off from the thread.
        for (const QPointer<QNetworkReply>& reply : std::as_const(replies))
            delete reply.data();
        if (manager)
            manager->clearConnectionCache();
    }
}

NetworkAccess::NetworkAccess(QObject* parent) : QNetworkAccessManager(parent) {
    static const bool closedAtTheEnd = [] {
        qAddPostRoutine(endAll);
        return true;
    }();
    Q_UNUSED(closedAtTheEnd);
    QMutexLocker lock(&managersMutex);
    managers.insert(this);
}

NetworkAccess::~NetworkAccess() {
    QMutexLocker lock(&managersMutex);
    managers.remove(this);
}

QSslConfiguration NetworkAccess::tlsConfiguration() {
    static QMutex mutex;
    static QString readFile;
    static QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QString caFile = UserDefaults::standard().string(QLatin1String(kCaFileKey));
    QMutexLocker lock(&mutex);
    if (caFile != readFile) {
        readFile = caFile;
        configuration = QSslConfiguration::defaultConfiguration();
        if (!caFile.isEmpty()) {
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(caFile, QSsl::Pem);
            if (authorities.isEmpty())
                VLOG(QStringLiteral("No certificate could be read from the CA file %1 (%2)")
                         .arg(caFile, QLatin1String(kCaFileKey)));
            configuration.addCaCertificates(authorities);
        }
    }
    return configuration;
}

bool NetworkAccess::takeArrived(QNetworkReply* reply, QByteArray& body) {
    const qint64 arrived = reply->bytesAvailable();
    if (arrived <= 0)
        return true;
    const qint64 maxBytes = reply->property(kMaxBytesProperty).toLongLong();
    if (body.size() + arrived > maxBytes) {
        giveUp(reply, tooLargeText(maxBytes));
        return false;
    }
    if (body.isEmpty()) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        body.reserve(qsizetype(std::clamp(announced, arrived, maxBytes)));
    }
    const qsizetype had = body.size();
    body.resize(had + qsizetype(arrived));
    body.resize(had + qsizetype(std::max<qint64>(reply->read(body.data() + had, arrived), 0)));
    return true;
}

void NetworkAccess::holdTimeLimit(QNetworkReply* reply, bool held) {
    auto* deadline = reply->findChild<QTimer*>(QLatin1String(kDeadlineName), Qt::FindDirectChildrenOnly);
    if (!deadline)
        return;
    if (held)
        deadline->stop();
    else
        deadline->start();
}

QString NetworkAccess::failureText(const QNetworkReply* reply) {
    const QVariant failure = reply->property(kFailureProperty);
    return failure.isValid() ? failure.toString() : reply->errorString();
}

QNetworkReply* NetworkAccess::createRequest(Operation operation, const QNetworkRequest& request,
                                            QIODevice* outgoingData) {
    const QString scheme = request.url().scheme();
    QNetworkRequest checked(request);
    QString refusal;
    // The body comes as it is, so that what the size limit counts is what the client holds: a compressed
    // body could unpack to many times the limit before any of it is counted.
    checked.setRawHeader("Accept-Encoding", "identity");
    if (scheme == QLatin1String("https")) {
        checked.setSslConfiguration(tlsConfiguration());
    } else if (scheme != QLatin1String("http")) {
        // A request without an address fails on its own, as an unreachable one does.
        refusal = tr("Only http and https addresses are loaded");
        VLOG(QStringLiteral("Refused to load a %1: address").arg(scheme));
        checked.setUrl(QUrl());
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, checked, outgoingData);
    if (!refusal.isEmpty()) {
        reply->setProperty(kFailureProperty, refusal);
        return reply;
    }

    const qint64 maxBytes = maxReplyBytes_;
    reply->setProperty(kMaxBytesProperty, maxBytes);
    const QString tooLarge = tooLargeText(maxBytes);
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes, tooLarge] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > maxBytes)
            giveUp(reply, tooLarge);
    });
    // A reply that announces no length, or less than it sends, is measured as it arrives: by what it holds
    // after each arrival (the clients read a body once it is whole; progress signals are choked and could
    // miss the last bytes).
    connect(reply, &QNetworkReply::readyRead, reply, [reply, maxBytes, tooLarge] {
        if (reply->bytesAvailable() > maxBytes)
            giveUp(reply, tooLarge);
    });
    auto* deadline = new QTimer(reply);
    deadline->setObjectName(QLatin1String(kDeadlineName));
    deadline->setSingleShot(true);
    const QString tooSlow =
        tr("No complete answer came within %1 seconds").arg(double(timeLimit_.count()) / 1000.0);
    connect(deadline, &QTimer::timeout, reply, [reply, tooSlow] { giveUp(reply, tooSlow); });
    deadline->start(timeLimit_);
    return reply;
}

} // namespace platform
