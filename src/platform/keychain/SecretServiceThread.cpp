/*
 * Keeps one GLib thread with its own main context, where libsecret calls start and finish, and
 * lets any caller wait for a call without stopping the main thread's events. run() posts the
 * operation to that context together with a shared Call. The operation's callback runs done, which
 * sets finished, wakes a waiting thread and quits the main thread's nested loop through a queued
 * call. A caller waits up to the limit and, if no answer came by then, cancels the call through
 * its cancellable.
 */
#include "platform/keychain/SecretServiceThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform::keychain {

namespace {

// One call and its waiter; shared with the keychain thread, which may answer after the waiter gave up.
struct Call {
    std::mutex mutex;
    std::condition_variable answered;
    // Written and read only under mutex; it is the single source of truth for whether the answer
    // came.
    bool finished = false;
    // One per call, so cancelling a timed-out call touches no other call.
    GCancellable* cancellable = g_cancellable_new();
    // The main thread's wait, touched on the main thread only.
    QPointer<QEventLoop> loop;

    ~Call() { g_object_unref(cancellable); }
};

// Runs the function once; deleteFunction, registered as the destroy notify, frees it afterwards.
gboolean runOnce(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void deleteFunction(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// Making the context the thread default lets libsecret's async calls, started here, deliver their
// callbacks on this thread.
gpointer runLoop(gpointer data) {
    auto* thread = static_cast<std::pair<GMainContext*, GMainLoop*>*>(data);
    g_main_context_push_thread_default(thread->first);
    g_main_loop_run(thread->second);
    g_main_context_pop_thread_default(thread->first);
    delete thread;
    return nullptr;
}

bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

SecretServiceThread& SecretServiceThread::shared() {
    static SecretServiceThread thread;
    return thread;
}

// Members initialize in declaration order, so the context and loop exist before the thread starts
// running them.
SecretServiceThread::SecretServiceThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)),
      thread_(g_thread_new("keychain", runLoop, new std::pair<GMainContext*, GMainLoop*>(context_, loop_))) {}

// Quitting first lets runLoop return, so the loop and context are freed only after the thread has
// stopped using them.
SecretServiceThread::~SecretServiceThread() {
    g_main_loop_quit(loop_);
    g_thread_join(thread_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

bool SecretServiceThread::run(Operation operation, std::chrono::milliseconds limit) {
    auto call = std::make_shared<Call>();
    // Runs on the keychain thread. The queued quit checks loop because the waiter may already have
    // left its nested loop.
    Done done = [call] {
        {
            const std::lock_guard lock(call->mutex);
            call->finished = true;
        }
        call->answered.notify_all();
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [call] {
                    if (call->loop)
                        call->loop->quit();
                },
                Qt::QueuedConnection);
        }
    };
    // Runs the operation on the keychain thread's context. The Call is captured, so it lives until
    // the callback is done.
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT, runOnce,
        new std::function<void()>([operation = std::move(operation), call, done = std::move(done)] {
            operation(call->cancellable, done);
        }),
        deleteFunction);

    const auto finished = [&call] {
        const std::lock_guard lock(call->mutex);
        return call->finished;
    };
    if (onMainThread()) {
        // The nested loop keeps windows repainting while user input waits; the timer ends it at
        // the limit.
        QEventLoop loop;
        call->loop = &loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        // done may already have run, in which case its queued quit would arrive too late, so the
        // wait is skipped.
        if (!finished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        call->loop = nullptr;
    } else {
        std::unique_lock lock(call->mutex);
        call->answered.wait_for(lock, limit, [&call] { return call->finished; });
    }
    if (finished())
        return true;
    g_cancellable_cancel(call->cancellable);
    return false;
}

} // namespace platform::keychain
