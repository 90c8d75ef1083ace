#include "platform/ui/WebView.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

WebView::WebView(QWidget* parent) : QTextBrowser(parent), network_(new QNetworkAccessManager(this)) {
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { loadRequest(url_.resolved(link)); });
}

void WebView::loadRequest(const QUrl& url) {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    url_ = url;
    emit didStartLoad();
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) {
        emit didFailLoadWithError(tr("Unsupported URL"));
        return;
    }
    reply_ = network_->get(QNetworkRequest(url));
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void WebView::finished(QNetworkReply* reply) {
    reply->deleteLater();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (!answered) {
        emit didFailLoadWithError(reply->errorString());
        return;
    }
    setHtml(QString::fromUtf8(reply->readAll()));
    emit didFinishLoad();
}

QVariant WebView::loadResource(int, const QUrl&) {
    return QVariant();
}

} // namespace platform
