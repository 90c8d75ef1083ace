#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>

class QNetworkReply;

namespace platform {

class NetworkAccess;

// A page view: loads an http(s) address and shows the page it gets, telling when a load starts, finishes or
// fails. An answer with an HTTP error status is still a page and is shown; a load that brings no answer, or
// one that is cut off or breaks the program's network rules (NetworkAccess), fails. Pages show text and
// layout only: nothing they name is fetched or read, not even a local file or a data: picture (a picture is
// a blank of its size), and a tapped link loads in the view.
class WebView : public QTextBrowser {
    Q_OBJECT

public:
    explicit WebView(QWidget* parent = nullptr);

    void loadRequest(const QUrl& url);
    // The address last asked for.
    QUrl requestedUrl() const { return url_; }

signals:
    void didStartLoad();
    void didFinishLoad();
    void didFailLoadWithError(const QString& localizedDescription);

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void finished(QNetworkReply* reply);

    NetworkAccess* network_;
    QPointer<QNetworkReply> reply_;
    QUrl url_;
};

} // namespace platform
