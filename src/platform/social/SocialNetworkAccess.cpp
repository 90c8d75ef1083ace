/*
 * Gives every https request a TLS configuration built from the default one plus the authorities
 * read from an extra CA file; other schemes keep the request as it came. The configuration is
 * rebuilt only when the file name changes, so setting the same name again rereads nothing.
 */
#include "platform/social/SocialNetworkAccess.h"

#include "platform/Log.h"

#include <QNetworkRequest>
#include <QSslCertificate>

namespace platform::social {

SocialNetworkAccess::SocialNetworkAccess(const QString& extraCaFile, QObject* parent)
    : QNetworkAccessManager(parent), tls_(QSslConfiguration::defaultConfiguration()) {
    setExtraCaFile(extraCaFile);
}

void SocialNetworkAccess::setExtraCaFile(const QString& extraCaFile) {
    if (extraCaFile == extraCaFile_)
        return;
    extraCaFile_ = extraCaFile;
    // Starting again from the default drops the authorities of the previous file, and an empty
    // name leaves only the default ones.
    tls_ = QSslConfiguration::defaultConfiguration();
    if (extraCaFile.isEmpty())
        return;
    const QList<QSslCertificate> authorities = QSslCertificate::fromPath(extraCaFile, QSsl::Pem);
    if (authorities.isEmpty())
        VLOG(QStringLiteral("No certificate could be read from the extra CA file %1").arg(extraCaFile));
    tls_.addCaCertificates(authorities);
}

QNetworkReply* SocialNetworkAccess::createRequest(Operation operation, const QNetworkRequest& request,
                                                  QIODevice* outgoingData) {
    QNetworkRequest verified(request);
    if (request.url().scheme() == QLatin1String("https"))
        verified.setSslConfiguration(tls_);
    return QNetworkAccessManager::createRequest(operation, verified, outgoingData);
}

} // namespace platform::social
