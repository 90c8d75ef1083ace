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
// a long list of large pictures holds a few bodies, not one per row. Addresses whose picture was refused or
// could not be decoded are remembered, the latest tens of thousands, so that rows scrolled back into view do
// not download them again.
class PictureLoad : public QObject {
    Q_OBJECT

public:
    // One picture arrives while another is decoded; two bodies at the size limit stay small beside the
    // memory of a decoding (bench/pictures).
    static constexpr int kMaxLoadsHoldingBodies = 2;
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
    void decode(QByteArray bytes);
    // Ends the load: no longer under way, and its callers told.
    void end(const QPixmap& picture);
    // Gives up the download, the body and the turn the load holds, if any; the next load waiting starts.
    void release();

    QUrl url_;
    int waiting_ = 0;
    QSize largest_;
    bool holdsTurn_ = false;
    QPointer<QNetworkReply> reply_;
    QPointer<PendingDecoding> decoding_;
};

} // namespace platform
