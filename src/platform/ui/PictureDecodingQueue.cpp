#include "platform/ui/PictureDecodingQueue.h"

#include "platform/Log.h"
#include "platform/picturefile/DecodeBudget.h"
#include "platform/ui/PictureDecoding.h"

#include <QCoreApplication>
#include <QHash>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <thread>
#include <time.h>

namespace platform {

struct DecodingJob {
    QByteArray bytes;
    QSize shownPixels;
    QString source;
    // Null once the decoding is given up; read and written under the decoding threads' mutex.
    PendingDecoding* receiver;
};

namespace {

// The program's decoder: a refused picture is logged with its reason. Its address is remembered as refused
// (PictureLoad), so it is decoded, and logged, once.
QImage decodeAndLogRefusal(const QByteArray& bytes, const QSize& shownPixels) {
    QString refusal;
    QImage picture = decodePicture(bytes, shownPixels, &refusal);
    if (picture.isNull())
        VLOG(QStringLiteral("A picture of %1 bytes is not shown: %2").arg(bytes.size()).arg(refusal));
    return picture;
}

std::chrono::nanoseconds threadProcessorTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

// The decoding thread and the pictures waiting for it. Made once and never destroyed, so that a decoding
// still under way when the program ends has its thread to end in.
class DecodingThread {
public:
    using Job = std::shared_ptr<DecodingJob>;

    // How long the program's end waits for the decoding under way.
    static constexpr std::chrono::milliseconds kMaxWaitAtQuit{1200};
    // Blocks of this size and more are taken from the system and given back to it when freed.
    static constexpr int kReturnedBlockBytes = 1024 * 1024;
    // A decoding that spent this share of the budget's processor time spent all of it (the budget is checked
    // between pieces of work).
    static constexpr double kWholeBudgetShare = 0.9;
    // Costly sources remembered at once; past this many, the oldest goes.
    static constexpr qsizetype kRememberedSources = 256;

    static DecodingThread& shared() {
        static DecodingThread* thread = new DecodingThread;
        return *thread;
    }

    void add(Job job) {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            waiting_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

    // The job's picture is not wanted any more: one waiting goes, bytes and all.
    void giveUp(const Job& job) {
        Job dropped;
        std::lock_guard lock(mutex_);
        job->receiver = nullptr;
        dropped = takeWaiting(job);
    }

    // A job still waiting goes, bytes and all, and is never delivered: true then.
    bool dropIfWaiting(const Job& job) {
        Job dropped;
        std::lock_guard lock(mutex_);
        dropped = takeWaiting(job);
        if (dropped)
            job->receiver = nullptr;
        return bool(dropped);
    }

    void setDecoder(PictureDecoder decoder) {
        std::lock_guard lock(mutex_);
        decoder_ = decoder ? std::move(decoder) : PictureDecoder(decodeAndLogRefusal);
    }

private:
    using Clock = std::chrono::steady_clock;

    DecodingThread() : decoder_(decodeAndLogRefusal) {
#ifdef __GLIBC__
        // A decoding's buffers and the bodies of large pictures go back to the system as they are freed. Left
        // to itself, the allocator raises its threshold for that to the largest block freed, a decoding's
        // tens of megabytes, and from then on keeps every freed body and buffer for reuse, on every thread's
        // heap apart: memory would grow past the bound of a decoding by what the other threads once held.
        mallopt(M_MMAP_THRESHOLD, kReturnedBlockBytes);
#endif
        // The application's end is the program's: what waits is dropped, and a decoding under way is not
        // waited for.
        if (QCoreApplication* application = QCoreApplication::instance())
            QObject::connect(application, &QObject::destroyed, [this] { close(); });
        thread_ = std::thread([this] { run(); });
    }

    // Under the mutex.
    Job takeWaiting(const Job& job) {
        Job taken;
        if (const auto found = std::find(waiting_.begin(), waiting_.end(), job); found != waiting_.end()) {
            taken = std::move(*found);
            waiting_.erase(found);
        }
        return taken;
    }

    // Under the mutex: whether the source's pictures wait behind the others now.
    bool isCostly(const QString& source) {
        const auto found = costlySources_.find(source);
        if (found == costlySources_.end())
            return false;
        if (found.value() > Clock::now())
            return true;
        costlySources_.erase(found);
        return false;
    }

    // Under the mutex: the first picture waiting whose source is not costly, else the first.
    Job takeNext() {
        auto next = std::find_if(waiting_.begin(), waiting_.end(),
                                 [this](const Job& job) { return !isCostly(job->source); });
        if (next == waiting_.end())
            next = waiting_.begin();
        Job job = std::move(*next);
        waiting_.erase(next);
        return job;
    }

    // Under the mutex.
    void noteCostly(const QString& source) {
        if (costlySources_.size() >= kRememberedSources && !costlySources_.contains(source)) {
            costlySources_.removeIf([](const auto& entry) { return entry.value() <= Clock::now(); });
            if (costlySources_.size() >= kRememberedSources)
                costlySources_.erase(std::min_element(costlySources_.begin(), costlySources_.end()));
        }
        costlySources_.insert(source, Clock::now() + std::chrono::milliseconds(kCostlySourceMillis));
    }

    void close() {
        std::deque<Job> dropped;
        bool decoding = false;
        {
            std::unique_lock lock(mutex_);
            closed_ = true;
            dropped.swap(waiting_);
            wake_.notify_all();
            // A decoding is bounded to about a second: the program lets it end in that time, so that its
            // thread is not inside an image reader while the program's statics go. One that takes longer is
            // left to end with the process.
            decoding = !idle_.wait_for(lock, kMaxWaitAtQuit, [this] { return !decoding_; });
        }
        if (!thread_.joinable())
            return;
        if (decoding)
            thread_.detach();
        else
            thread_.join();
    }

    void run() {
        const auto wholeBudget = std::chrono::duration_cast<std::chrono::nanoseconds>(
            DecodeBudget{}.processorTime * kWholeBudgetShare);
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
            if (closed_)
                return;
            const Job job = takeNext();
            QByteArray bytes = std::move(job->bytes);
            const PictureDecoder decode = decoder_;
            decoding_ = true;
            lock.unlock();

            const std::chrono::nanoseconds start = threadProcessorTime();
            QImage picture = decode(bytes, job->shownPixels);
            const bool spentWholeBudget = threadProcessorTime() - start >= wholeBudget;
            bytes = QByteArray();

            lock.lock();
            decoding_ = false;
            idle_.notify_all();
            if (spentWholeBudget)
                noteCostly(job->source);
            // Delivered unless given up meanwhile; one given up while this is on its way is not delivered
            // either, since a deleted receiver's queued calls are dropped.
            if (PendingDecoding* receiver = job->receiver) {
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, spentWholeBudget, picture = std::move(picture)] {
                        receiver->spentWholeBudget_ = spentWholeBudget;
                        emit receiver->decoded(picture);
                    },
                    Qt::QueuedConnection);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> waiting_;
    QHash<QString, Clock::time_point> costlySources_;
    bool decoding_ = false;
    bool closed_ = false;
    PictureDecoder decoder_;
    std::thread thread_;
};

PendingDecoding::~PendingDecoding() {
    DecodingThread::shared().giveUp(job_);
}

bool PendingDecoding::dropIfWaiting() {
    return DecodingThread::shared().dropIfWaiting(job_);
}

PendingDecoding* decodePictureLater(QByteArray bytes, const QSize& shownPixels, QObject* parent,
                                    const QString& source) {
    auto* pending = new PendingDecoding(parent);
    pending->job_ = std::make_shared<DecodingJob>(std::move(bytes), shownPixels, source, pending);
    DecodingThread::shared().add(pending->job_);
    return pending;
}

void setPictureDecoder(PictureDecoder decoder) {
    DecodingThread::shared().setDecoder(std::move(decoder));
}

} // namespace platform
