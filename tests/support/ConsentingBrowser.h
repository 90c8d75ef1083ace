#pragma once

#include "support/TestCertificates.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>

namespace testsupport {

// Plays the system browser of a social sign-in against the devserver's networks (signed by the test CA): it
// follows the sign-in page's redirects, with the consent a click would give, up to the program's loopback
// listener.
class ConsentingBrowser {
public:
    QString extraQuery; // "login_hint=..." to consent as that account, "deny=1" to refuse
    int opened = 0;
    QObject context; // lives as long as the browser

    void open(const QUrl& start) {
        ++opened;
        QUrl url = start;
        QUrlQuery query(url);
        for (const auto& [key, value] : QUrlQuery(extraQuery).queryItems())
            query.addQueryItem(key, value);
        url.setQuery(query);
        if (extraQuery.startsWith(QLatin1String("deny")))
            url.setPath(url.path().replace(QLatin1String("/authorize"), QLatin1String("/consent")));
        for (int hop = 0; hop < 5 && url.isValid(); ++hop) {
            QNetworkRequest request(url);
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(
                QSslCertificate::fromPath(QString::fromStdString(TestCertificates::get().caFile())));
            request.setSslConfiguration(tls);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
            request.setTransferTimeout(kPageLimitMs);
            QNetworkReply* reply = access_.get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished())
                loop.exec();
            const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            reply->deleteLater();
            url = next.isValid() ? url.resolved(next) : QUrl();
        }
    }

private:
    static constexpr int kPageLimitMs = 30000;
    QNetworkAccessManager access_;
};

} // namespace testsupport
