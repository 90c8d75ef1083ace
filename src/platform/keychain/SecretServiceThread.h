#pragma once

#include <chrono>
#include <functional>

// GIO names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>

namespace platform::keychain {

// Runs libsecret's asynchronous calls on a thread of their own, with its own GLib main context, so an answer
// of the Secret Service never has to be awaited on the caller's thread in a way that stops it: the main
// thread keeps its event loop turning (the window draws and takes input) while it waits, other threads wait
// on a condition. Every wait has a time limit; a call that passes it is cancelled. A desktop keyring that
// asks the user for its password answers only once the user has typed it, perhaps never.
class SecretServiceThread {
public:
    // Tells the waiting caller that the call has its answer.
    using Done = std::function<void()>;
    // Starts an asynchronous call on the keychain thread with the cancellable; its callback (also on the
    // keychain thread) keeps the answer and then runs done.
    using Operation = std::function<void(GCancellable* cancellable, Done done)>;

    static SecretServiceThread& shared();

    // Runs the operation and waits for its answer; false when there was none within the limit (the call is
    // then cancelled and its answer, should one still come, is dropped).
    bool run(Operation operation, std::chrono::milliseconds limit);

    SecretServiceThread(const SecretServiceThread&) = delete;
    SecretServiceThread& operator=(const SecretServiceThread&) = delete;

private:
    SecretServiceThread();
    ~SecretServiceThread();

    GMainContext* context_;
    GMainLoop* loop_;
    GThread* thread_;
};

} // namespace platform::keychain
