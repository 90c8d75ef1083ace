#include "platform/LogSettler.h"

#include "platform/Log.h"

namespace platform {

LogSettler::LogSettler(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [] { settleLog(); });
    // Asked from any thread, under the log's lock: the request only posts to this object's thread.
    setLogSettleRequest([this](qint64 delayMs) {
        QMetaObject::invokeMethod(
            this,
            [this, delayMs] {
                if (!timer_.isActive() || timer_.remainingTime() > delayMs)
                    timer_.start(int(std::max<qint64>(delayMs, 0)));
            },
            Qt::QueuedConnection);
    });
}

LogSettler::~LogSettler() {
    // No request reaches this object once it is going.
    setLogSettleRequest({});
}

} // namespace platform
