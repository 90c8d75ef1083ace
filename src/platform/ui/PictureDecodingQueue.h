#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

// Pictures from outside are decoded (decodePicture) on one thread of their own, in the order asked, but for
// the pictures of a source whose last picture spent its whole budget: those wait behind the others for a
// while, so that a costly source takes its turns after the ordinary pictures instead of holding them up by a
// budget each. Pictures arriving together then hold one decoding's memory at a time and never hold the
// window. Only pictures that someone still waits for are decoded: a decoding given up before its turn never
// starts and its bytes go at once, one given up under way ends unseen. Quitting drops what waits and gives
// the decoding under way at most about a second, its bound, to end; one that takes longer is left to end with
// the process. How long a source whose picture spent its whole budget waits behind the others.
inline constexpr int kCostlySourceMillis = 2 * 60 * 1000;

// What the decoding thread holds of a picture.
struct DecodingJob;

// A picture on its way through the decoding thread. Deleting it gives the decoding up.
class PendingDecoding : public QObject {
    Q_OBJECT

public:
    ~PendingDecoding() override;

    // Takes the picture off the queue if its decoding has not begun: true then, and decoded() never comes.
    // False once it has begun: decoded() still comes when it ends.
    bool dropIfWaiting();
    // Whether the decoding, once decoded() came, spent its whole budget of processor time: a picture refused
    // then may show on a machine less busy.
    bool spentWholeBudget() const { return spentWholeBudget_; }

signals:
    // On the thread that asked, once: the picture as decodePicture gives it, a null image when it was refused
    // or could not be decoded.
    void decoded(const QImage& picture);

private:
    friend PendingDecoding* decodePictureLater(QByteArray bytes, const QSize& shownPixels, QObject* parent,
                                               const QString& source);
    friend class DecodingThread;

    explicit PendingDecoding(QObject* parent) : QObject(parent) {}

    std::shared_ptr<DecodingJob> job_;
    bool spentWholeBudget_ = false;
};

// Queues the picture for the decoding threads, to be decoded at most at shownPixels. The pending decoding is
// a child of parent, on parent's thread, which must run an event loop. source: where the picture comes from
// (its server), whose costly pictures take turns with the others.
PendingDecoding* decodePictureLater(QByteArray bytes, const QSize& shownPixels, QObject* parent,
                                    const QString& source = QString());

// What the decoding thread runs for each picture. Tests stand in a decoder that is slow by construction or
// counts its runs; an empty one puts decodePicture back.
using PictureDecoder = std::function<QImage(const QByteArray& bytes, const QSize& shownPixels)>;
void setPictureDecoder(PictureDecoder decoder);

} // namespace platform
