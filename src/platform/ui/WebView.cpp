#include "platform/ui/WebView.h"

#include "platform/NetworkAccess.h"

#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

WebView::WebView(QWidget* parent) : QTextBrowser(parent), network_(new NetworkAccess(this)) {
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
    reply_ = network_->get(QNetworkRequest(url));
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
}

void WebView::finished(QNetworkReply* reply) {
    reply->deleteLater();
    // The transport's errors (up to UnknownNetworkError) mean no answer, or one cut off or given up before it
    // was whole; the others are an HTTP status, whose page is shown.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const bool whole =
        reply->error() == QNetworkReply::NoError || reply->error() > QNetworkReply::UnknownNetworkError;
    if (!answered || !whole) {
        emit didFailLoadWithError(NetworkAccess::failureText(reply));
        return;
    }
    setHtml(QString::fromUtf8(reply->readAll()));
    emit didFinishLoad();
}

QVariant WebView::loadResource(int type, const QUrl&) {
    // An answer for every resource, so that the document never loads one itself: it would read a local file
    // or decode a data: picture with Qt's own readers, on this thread and with no budget. A picture is shown
    // as a blank of its place.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        return blank;
    }
    return QByteArray();
}

} // namespace platform
