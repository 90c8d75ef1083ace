#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QUrl>

class QNetworkReply;

namespace platform {

// The download and decoding of the picture at one address, shared by every view that asks for it while it is
// under way: twenty rows of one sender's texts hold one download and one decoding, not twenty. The picture is
// decoded at the largest size a view asked for before its decoding began, so that it serves them all, and
// goes to the cache of decoded pictures once. A load that no view waits for any more is given up. Addresses
// whose picture was refused or could not be decoded are remembered, the latest few hundred, so that rows
// scrolled back into view do not download them again.
class PictureLoad : public QObject {
    Q_OBJECT

public:
    // The cached picture of url if it serves a view of that many pixels; a null pixmap if not.
    static QPixmap cached(const QUrl& url, const QSize& pixels);
    // Whether the picture at url was lately refused or could not be decoded.
    static bool refused(const QUrl& url);
    // The load of url under way, or one started, with the caller among those that wait for a picture of that
    // many pixels. Every join is matched by one leave() or by finished().
    static PictureLoad* join(const QUrl& url, const QSize& pixels);

    // The caller no longer waits: once no caller does, the download is aborted or the decoding dropped.
    void leave();

signals:
    // The picture, or a null pixmap when it failed. Emitted once, to the callers still waiting; the load is
    // deleted later.
    void finished(const QPixmap& picture);

private:
    explicit PictureLoad(const QUrl& url);

    void decode(const QByteArray& bytes);
    // Ends the load: no longer under way, and its callers told.
    void end(const QPixmap& picture);

    QUrl url_;
    int waiting_ = 0;
    QSize largest_;
    QPointer<QNetworkReply> reply_;
    QPointer<QFutureWatcher<QImage>> decoding_;
};

} // namespace platform
