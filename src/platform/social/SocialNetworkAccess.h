#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>

namespace platform::social {

// The network access of the social clients: every request, the OAuth flow's own included, verifies TLS
// against the system's authorities and those of an extra CA file (a self-hosted stand-in of the networks).
class SocialNetworkAccess : public QNetworkAccessManager {
public:
    SocialNetworkAccess(const QString& extraCaFile, QObject* parent);

    // Trusts the authorities of that file (beside the system's) from the next request on.
    void setExtraCaFile(const QString& extraCaFile);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    QString extraCaFile_;
    QSslConfiguration tls_;
};

} // namespace platform::social
