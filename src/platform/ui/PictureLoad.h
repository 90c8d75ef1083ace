#pragma once

#include <QElapsedTimer>
#include <QHash>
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
// download aborted, its body dropped before its decoding.
//
// What the bodies hold is bounded by bytes: all bodies together take no more than kBodyBytes while they are
// small, each counted at the size it announces from its start, and only one grows past kSmallBody at a time;
// the rest waits in the network's buffers, no more than it reads ahead per download. A picture that arrives
// whole within what the network reads ahead is decoded at once, whatever the other bodies hold. Up to
// kMaxDownloads ask the network at once, as many from one server as the network opens connections to it (a
// few from a server that has not lately sent a picture whole, while other servers' addresses wait), and the
// others wait in this queue, never inside the network.
//
// A download is measured against what the link gives, from its first byte on: while others wait for a place,
// one that gets far less than its share of what the link lately delivered (and less than kMinProgressBytes a
// check) gives its place up and goes to the back of the queue, its server's addresses behind those of other
// servers for a while; so does one whose server has not begun to answer within kAnswerMillis of being asked.
// On a link that is slow itself every download gets its share, and pictures arrive late but arrive.
// A server slow at some pictures and fast at others looks like a slow link, so a download also has a turn:
// while addresses that have not had one wait for its place, it gives the place up once its turn is over,
// kTurnMillis of downloading the first time and twice as long each time after, and is judged slow or not over
// the whole turn; unless, at the rate of its turn, it would end within kFinishingMillis, as a picture of a
// few tens of KB does on a link of 1 Mbit/s. The addresses that have had fewer turns start first, so every
// address of a server is tried within a few checks of the ones ahead of it, and a large picture on a slow
// link still arrives, having lost no more than it took in its earlier turns. Giving a place up is no failure:
// only a download that errs, or whose server sends nothing for kStallMillis, fails. Addresses whose picture
// was refused or could not be decoded are remembered, the latest tens of thousands, and those whose download
// failed for kFailureMemoryMillis, so that rows scrolled back into view do not download them again.
class PictureLoad : public QObject {
    Q_OBJECT

public:
    // Downloads under way at once: enough that servers which do not answer are told from the others within a
    // few seconds, however many of them come first.
    static constexpr int kMaxDownloads = 32;
    // As many as the network opens connections to one server at once.
    static constexpr int kMaxDownloadsPerServer = 6;
    // A server that has not lately sent a picture whole gets this many until it does.
    static constexpr int kUnprovenDownloadsPerServer = 2;
    // How often the downloads are measured against the link.
    static constexpr int kProgressCheckMillis = 500;
    // The first turn of a download, from its first byte; each turn after is twice the one before, up to
    // 2^kLongestTurn times this, longer than a download may take.
    static constexpr int kTurnMillis = 250;
    static constexpr int kLongestTurn = 7;
    // A download that would end within this, at the rate of its turn, keeps its place when the turn is over.
    static constexpr int kFinishingMillis = 2000;
    // A download that gets less than this in a check, and less than a quarter of its share of the link (or
    // than kLeastShareBytes), is slow.
    static constexpr qint64 kMinProgressBytes = 2 * 1024;
    // Less than this in a check is slow on any link: a link of a few KiB a second still gives each of the
    // downloads more.
    static constexpr qint64 kLeastShareBytes = 128;
    // How long a server may take to begin its answer before its download gives its place to one waiting.
    static constexpr int kAnswerMillis = 5000;
    // A server that sends nothing for this long, once asked, has stalled: its download fails.
    static constexpr int kStallMillis = 10000;
    // How long a failed download, and a server that was slow, are remembered.
    static constexpr int kFailureMemoryMillis = 2 * 60 * 1000;
    // How far the network thread reads ahead of the body taken.
    static constexpr qint64 kReadAhead = 64 * 1024;
    // One body at a time grows past this, until its picture is decoded: the others wait at this size, the
    // rest of them in the network's buffers, so that a decoding at its bound and the body it decodes have the
    // memory bound nearly to themselves (bench/pictures).
    static constexpr qsizetype kSmallBody = 1024 * 1024;
    // What all the small bodies together hold at most.
    static constexpr qsizetype kBodyBytes = 2 * kSmallBody;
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
    // Takes what arrived of the body, unless that makes it large while another load's is, or the small
    // bodies hold their bytes already.
    void takeArrived();
    // The download whole: decoded (a body taken, or one the network holds whole).
    void downloaded();
    // The server's first byte has come: the turn starts.
    void answer();
    // The size of the body its server announces; 0 or less when it announces none.
    qint64 announcedBytes() const;
    // Whether, at the rate of its turn, the download would end within kFinishingMillis.
    bool finishingSoon() const;
    // Whether the load waits on this program rather than on the server: for the bodies' bytes or the large
    // body.
    bool waitsOnUs() const;
    // The wait on this program begins or ends; it does not count towards the download's time limit.
    void setWaitsOnUs(bool forBytes, bool forLargeBody);
    // The downloads under way from each server.
    static QHash<QString, int> downloadsPerServer();
    // Measures every download's progress since the last check against the link, every kProgressCheckMillis
    // while there are downloads.
    static void checkDownloads();
    // What one download did since the last check, of the link's share per download, the check's verdict:
    // whether other loads, and loads that have not had a turn yet, wait that could start in its place.
    void checkProgress(qint64 progress, qint64 linkShare, bool othersWait, bool newcomersWait);
    // Gives the place up and goes to the back of the queue, a slow download's server's addresses behind the
    // others' for a while.
    void giveTurnUp(const QString& why, bool slow);
    // Starts the waiting loads while there is room: those of servers that were slow last, and of the others
    // those that have had the fewest turns first.
    static void startWaiting();
    void decode(QByteArray bytes);
    // Ends the load: no longer under way, and its callers told.
    void end(const QPixmap& picture);
    // Gives up the download, the body and the place the load holds, if any; the next load waiting starts.
    void release();
    // Once bytes are free, the bodies that waited take what arrived meanwhile.
    static void resumeBodies();
    // What the small bodies of all downloads hold.
    static qsizetype smallBodyBytes();

    QUrl url_;
    int waiting_ = 0;
    QSize largest_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;         // what has arrived of the picture
    qsizetype heldBytes_ = 0; // what the body takes, counted until the load ends
    bool waitsForBytes_ = false;
    bool waitsForLargeBody_ = false;
    bool downloaded_ = false;
    bool answered_ = false;
    qint64 received_ = 0;
    qint64 receivedAtCheck_ = 0;
    int quietMillis_ = 0; // since the request went out, or since the last byte
    bool requestSent_ = false;
    QElapsedTimer sinceCheck_; // since the first byte or the last check after it
    int turnChecks_ = 0;       // the checks since the first byte
    qint64 turnMillis_ = 0;    // of downloading since the first byte, the waits on this program left out
    int turns_ = 0;            // the turns given up
    QPointer<PendingDecoding> decoding_;
};

} // namespace platform
