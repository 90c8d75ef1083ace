#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>

namespace platform::social {

// The network access of the social clients: every request, the OAuth flow's own included, verifies TLS
// against the system's authorities and those of an extra CA file (a self-hosted stand-in of the networks).
class SocialNetworkAccess : public QNetworkAccessManager {
public:
    SocialNetworkAccess(const QString& extraCaFile, QObject* parent);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QSslConfiguration tls_;
};

} // namespace platform::social
