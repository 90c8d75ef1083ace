#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QUrl>

class QNetworkReply;

namespace platform {

class PendingDecoding;

// The download and decoding of the picture at one address, shared by every view that asks for it while it is
// under way: twenty rows of one sender's texts hold one download and one decoding, not twenty. The picture is
// decoded at the largest size a view asked for before its decoding began, so that it serves them all, and
// goes to the cache of decoded pictures once. A load that no view waits for any more is given up: its
// download aborted, its body dropped before its decoding. Only kMaxLoadsHoldingBodies loads download or hold
// a downloaded body at once, the others waiting their turn without asking anything of the network, so that
// a long list of large pictures holds a few bodies, not one per row; and only one of those grows large at a
// time. Addresses whose picture was refused or could not be decoded are remembered, the latest tens of
// thousands, so that rows scrolled back into view do not download them again.
class PictureLoad : public QObject {
    Q_OBJECT

public:
    // One picture arrives while another is decoded.
    static constexpr int kMaxLoadsHoldingBodies = 2;
    // How far the network thread reads ahead of the body taken.
    static constexpr qint64 kReadAhead = 64 * 1024;
    // One body at a time grows past this, until its picture is decoded: the others wait at this size, the
    // rest of them in the network's buffers, so that a decoding at its bound and the body it decodes have the
    // memory bound nearly to themselves (bench/pictures).
    static constexpr qsizetype kSmallBody = 1024 * 1024;
    // The refused addresses remembered, at 8 bytes and some of bookkeeping each.
    static constexpr qsizetype kRememberedRefusals = 32768;

    // The cached picture of url if it serves a view of that many pixels; a null pixmap if not.
    static QPixmap cached(const QUrl& url, const QSize& pixels);
    // Whether the picture at url was lately refused or could not be decoded.
    static bool refused(const QUrl& url);
    // The load of url under way, or one started, with the caller among those that wait for a picture of that
    // many pixels. Every join is matched by one leave() or by finished().
    static PictureLoad* join(const QUrl& url, const QSize& pixels);

    // The caller no longer waits: once no caller does, the load is given up.
    void leave();

signals:
    // The picture, or a null pixmap when it failed. Emitted once, to the callers still waiting; the load is
    // deleted later.
    void finished(const QPixmap& picture);

private:
    explicit PictureLoad(const QUrl& url);

    // Starts the download: the load now holds one of the turns.
    void download();
    // Takes what arrived of the body, unless that makes it large while another load's is.
    void takeArrived();
    void decode(QByteArray bytes);
    // Ends the load: no longer under way, and its callers told.
    void end(const QPixmap& picture);
    // Gives up the download, the body and the turn the load holds, if any; the next load waiting starts.
    void release();
    // Once no body is large, the bodies that waited take what arrived meanwhile.
    static void resumeBodies();

    QUrl url_;
    int waiting_ = 0;
    QSize largest_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_; // what has arrived of the picture
    bool waitsForLargeBody_ = false;
    QPointer<PendingDecoding> decoding_;
};

} // namespace platform
