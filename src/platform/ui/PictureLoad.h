#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace platform {

class PendingDecoding;

// The download and decoding of the picture at one address, shared by every view that asks for it while it is
// under way: twenty rows of one sender's texts hold one download and one decoding, not twenty. The picture is
// decoded at the largest size a view asked for before its decoding began, so that it serves them all, and
// goes to the cache of decoded pictures once. A load that no view waits for any more is given up: its
// download aborted, its body dropped before its decoding. Only kMaxLoadsHoldingBodies loads take or hold a
// body at once, so that a long list of large pictures holds a few bodies, not one per row, and only one of
// those grows large at a time; up to kMaxDownloads ask the network meanwhile, each holding no more than the
// network reads ahead, and the others wait without asking anything. A picture that arrives whole within what
// the network reads ahead is decoded at once, whatever bodies hold the turns. A download that makes no
// progress (less than kMinProgressBytes in kProgressCheckMillis while the server is the one to send) gives
// its place up, and its server's other addresses wait behind those of other servers for a while: any number
// of slow addresses then holds the others up by seconds. Addresses whose picture was refused or could not be
// decoded are remembered, the latest tens of thousands, and those whose download failed for
// kFailureMemoryMillis, so that rows scrolled back into view do not download them again.
class PictureLoad : public QObject {
    Q_OBJECT

public:
    // One picture arrives while another is decoded.
    static constexpr int kMaxLoadsHoldingBodies = 2;
    // Downloads under way at once: enough that servers which do not answer are told from the others within a
    // few seconds, however many of them come first.
    static constexpr int kMaxDownloads = 16;
    // As many as the network opens connections to one server at once.
    static constexpr int kMaxDownloadsPerServer = 6;
    // The least a download must receive in each check while the server is the one to send.
    static constexpr int kProgressCheckMillis = 1000;
    static constexpr qint64 kMinProgressBytes = 4 * 1024;
    // How long a failed download, and a server that made no progress, are remembered.
    static constexpr int kFailureMemoryMillis = 2 * 60 * 1000;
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
    // Whether the picture at url was lately refused, could not be decoded or failed to download.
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

    // Starts the download: the load now holds one of the places of kMaxDownloads.
    void download();
    // Takes what arrived of the body once the load holds a body's turn, unless that makes it large while
    // another load's is.
    void takeArrived();
    // The download whole: decoded (a body that grew in a turn, or one the network holds whole).
    void downloaded();
    // Whether the load waits on this program rather than on the server: for a body's turn or the large body.
    bool waitsOnUs() const;
    // Gives the download up when it made too little progress since the last check.
    void checkProgress();
    // Starts the waiting loads while there is room, those of servers that made no progress last.
    static void startWaiting();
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
    bool holdsBodyTurn_ = false;
    bool waitsForLargeBody_ = false;
    bool downloaded_ = false;
    qint64 received_ = 0;
    qint64 receivedAtCheck_ = 0;
    QTimer* progressCheck_ = nullptr;
    QPointer<PendingDecoding> decoding_;
};

} // namespace platform
