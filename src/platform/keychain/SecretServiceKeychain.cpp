/*
 * Stores, reads and deletes one service's items in the desktop Secret Service through libsecret.
 * Each method builds a libsecret call as a lambda, which SecretServiceThread runs on its own
 * thread within the shared time limit. Each call shares an Answer with its callback: the callback
 * fills in the error or the item and then runs done, and run() reads the Answer only after the
 * wait ends. Items are matched by a fixed schema with two string attributes, service and key.
 * Failures and timeouts are logged, and when no Secret Service seems to answer, the advice also
 * goes to the handler set by setUnavailableHandler.
 */
#include "platform/keychain/SecretServiceKeychain.h"

#include "platform/Log.h"
#include "platform/keychain/SecretServiceThread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <libsecret/secret.h>
#include <memory>

namespace platform::keychain {

namespace {

// Shared by every instance; it is atomic so that setTimeLimit and calls on other threads can read
// and write it without a lock.
std::atomic<std::chrono::milliseconds> timeLimit{SecretServiceKeychain::defaultTimeLimit};

// Guards unavailableHandler, which setUnavailableHandler writes and the queued lambda in tellUser
// copies.
QMutex handlerMutex;
std::function<void(const QString&)> unavailableHandler;

const QString startService =
    QStringLiteral("Start a Secret Service in the desktop session (for example gnome-keyring-daemon --start "
                   "--components=secrets) and unlock it");

// Built once, on first use, by a static initializer, which C++ runs only once even when first
// calls come from several threads at the same moment. The zeroed attribute slots after the two set
// ones end the list.
const SecretSchema* itemSchema() {
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "app.veltrano.Keychain";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Lets unique_ptr drop the attribute table when the call lambda returns. The table owns neither
// keys nor values, because g_hash_table_new sets no free functions.
struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

// The attributes that select one item of the service, or every item of it when key is empty. The table
// points into the texts, which must outlive it.
Attributes attributesFor(const QByteArray& service, const QByteArray& key) {
    Attributes attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                        const_cast<char*>(service.constData()));
    // An empty key leaves only the service attribute, so a search or clear matches every item of
    // the service; removeAll depends on this.
    if (!key.isEmpty())
        g_hash_table_insert(attributes.get(), const_cast<char*>("key"), const_cast<char*>(key.constData()));
    return attributes;
}

// Tells the application what the user must do; on the main thread.
void tellUser(const QString& whatToDo) {
    // Without an application object there is no event loop to deliver the advice to, so only the
    // log keeps it.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    // Queued to the application object, so the handler runs later on the main thread, whichever
    // thread failed.
    QMetaObject::invokeMethod(
        application,
        [whatToDo] {
            // The handler is copied under the lock and called after the lock is released, so a
            // handler that calls setUnavailableHandler does not block on the non-recursive
            // handlerMutex.
            std::function<void(const QString&)> handler;
            {
                const QMutexLocker lock(&handlerMutex);
                handler = unavailableHandler;
            }
            if (handler)
                handler(whatToDo);
        },
        Qt::QueuedConnection);
}

// Logs a failed call and says what to start when no Secret Service answers. Returns false for convenience.
bool reportFailure(const char* operation, GError* error) {
    const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
    // D-Bus and I/O errors are taken to mean that no Secret Service answered; errors of any other
    // domain are only logged.
    const bool noService = error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR);
    VLOG(QStringLiteral("Keychain %1 failed: %2.%3")
             .arg(QLatin1String(operation), reason,
                  noService ? QStringLiteral(" %1.").arg(startService) : QString()));
    if (noService)
        tellUser(QStringLiteral("The keychain cannot be reached (%1), so your account cannot be kept. %2, "
                                "then start Veltrano again.")
                     .arg(reason, startService));
    // Takes ownership of the error: run() hands it over with std::exchange, so Answer's destructor
    // does not free it a second time.
    if (error)
        g_error_free(error);
    return false;
}

bool reportTimeout(const char* operation) {
    // Truncates to whole seconds: the default 30000 ms shows as 30, and any limit under one second
    // shows as 0.
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(timeLimit.load()).count();
    VLOG(QStringLiteral("Keychain %1 failed: the Secret Service did not answer within %2 s")
             .arg(QLatin1String(operation))
             .arg(limit));
    tellUser(QStringLiteral("The desktop keyring did not answer within %1 seconds. If it asks for its "
                            "password, unlock it. Otherwise: %2. Then try again.")
                 .arg(limit)
                 .arg(startService));
    return false;
}

// What a call's callback leaves for its waiter.
struct Answer {
    // Owned here until run() takes it; the destructor frees it when nobody does, as when an answer
    // comes after the wait gave up.
    GError* error = nullptr;
    std::optional<KeychainItem> item;

    ~Answer() {
        if (error)
            g_error_free(error);
    }
};

// The callback of a libsecret call: finish reads its answer, then the waiter is told.
struct Pending {
    std::function<void(GAsyncResult*)> finish;
};

// The GAsyncReadyCallback of every call. It takes back the Pending that whenFinished allocated and
// deletes it after finish runs, so each call's callback must fire exactly once.
void onFinished(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    pending->finish(result);
}

// Heap-allocates the finish function as the user data of a libsecret call; onFinished becomes its
// owner.
gpointer whenFinished(std::function<void(GAsyncResult*)> finish) {
    return new Pending{std::move(finish)};
}

// Runs the call on the keychain thread; false when it failed or did not answer in time.
bool run(const char* operation, const std::shared_ptr<Answer>& answer, SecretServiceThread::Operation call) {
    // Waits until done runs or the limit passes. A timeout is reported as a failure even if the
    // callback fills the answer later.
    if (!SecretServiceThread::shared().run(std::move(call), timeLimit.load()))
        return reportTimeout(operation);
    // Reached only after done ran, and the callbacks call done last, so the answer is complete
    // here.
    if (answer->error) {
        GError* error = std::exchange(answer->error, nullptr);
        return reportFailure(operation, error);
    }
    return true;
}

} // namespace

// Converted to UTF-8 once, because every call copies it into its lambda and hands its bytes to
// libsecret.
SecretServiceKeychain::SecretServiceKeychain(const QString& service) : service_(service.toUtf8()) {}

// Applies to calls started afterwards, in every instance.
void SecretServiceKeychain::setTimeLimit(std::chrono::milliseconds limit) {
    timeLimit = limit;
}

void SecretServiceKeychain::setUnavailableHandler(std::function<void(const QString& whatToDo)> handler) {
    const QMutexLocker lock(&handlerMutex);
    unavailableHandler = std::move(handler);
}

bool SecretServiceKeychain::setItem(const QString& key, const QByteArray& value) {
    // Shared with the lambda and its callback, so it stays alive when a call's answer arrives
    // after run() has given up.
    auto answer = std::make_shared<Answer>();
    return run("store", answer,
               [service = service_, key = key.toUtf8(), value, answer](GCancellable* cancellable, auto done) {
                   // The lambda's copies of service and key are the texts the table points into,
                   // and they outlive it within this call.
                   const Attributes attributes = attributesFor(service, key);
                   // The size is passed explicitly, so values containing zero bytes are stored
                   // whole.
                   SecretValue* secret =
                       secret_value_new(value.constData(), value.size(), "application/octet-stream");
                   // The visible label: service "app" with key "token" gives "app token".
                   const QByteArray label = service + ' ' + key;
                   secret_service_store(nullptr, itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                        label.constData(), secret, cancellable, onFinished,
                                        whenFinished([answer, done](GAsyncResult* result) {
                                            // Runs on the keychain thread; any error is in
                                            // answer->error before done wakes the waiter.
                                            secret_service_store_finish(nullptr, result, &answer->error);
                                            done();
                                        }));
                   // Drops this function's own reference once the store call has been started.
                   secret_value_unref(secret);
               });
}

std::optional<KeychainItem> SecretServiceKeychain::item(const QString& key) {
    auto answer = std::make_shared<Answer>();
    const bool read =
        run("read", answer,
            [service = service_, key = key.toUtf8(), answer](GCancellable* cancellable, auto done) {
                const Attributes attributes = attributesFor(service, key);
                // SECRET_SEARCH_UNLOCK may make the keyring ask the user for its password, which
                // is why a call can take up to the whole limit. LOAD_SECRETS fetches the values
                // together with the items, so secret_item_get_secret has something to return.
                secret_service_search(
                    nullptr, itemSchema(), attributes.get(),
                    SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), cancellable,
                    onFinished, whenFinished([answer, done](GAsyncResult* result) {
                        GList* found = secret_service_search_finish(nullptr, result, &answer->error);
                        if (found) {
                            SecretItem* first = SECRET_ITEM(found->data);
                            // An item whose secret did not load leaves answer->item empty; item()
                            // then returns nothing even though the call succeeded.
                            if (SecretValue* secret = secret_item_get_secret(first)) {
                                gsize length = 0;
                                const gchar* bytes = secret_value_get(secret, &length);
                                // The item's D-Bus object path serves as its persistent reference.
                                answer->item = KeychainItem{
                                    QByteArray(bytes, qsizetype(length)),
                                    QByteArray(g_dbus_proxy_get_object_path(G_DBUS_PROXY(first)))};
                                secret_value_unref(secret);
                            }
                        }
                        // Frees the list and unrefs each item; a null list, from no match or from
                        // an error, is a no-op.
                        g_list_free_full(found, g_object_unref);
                        done();
                    }));
            });
    // A failed or timed-out read and a missing item both give nullopt; only the log tells them
    // apart.
    return read ? answer->item : std::nullopt;
}

bool SecretServiceKeychain::removeItem(const QString& key) {
    auto answer = std::make_shared<Answer>();
    return run("remove", answer,
               [service = service_, key = key.toUtf8(), answer](GCancellable* cancellable, auto done) {
                   const Attributes attributes = attributesFor(service, key);
                   secret_service_clear(nullptr, itemSchema(), attributes.get(), cancellable, onFinished,
                                        whenFinished([answer, done](GAsyncResult* result) {
                                            // Only the error is checked, not the boolean result,
                                            // so removing a key that has no item still returns
                                            // true.
                                            secret_service_clear_finish(nullptr, result, &answer->error);
                                            done();
                                        }));
               });
}

bool SecretServiceKeychain::removeAll() {
    auto answer = std::make_shared<Answer>();
    return run("reset", answer, [service = service_, answer](GCancellable* cancellable, auto done) {
        // The empty key matches every item of this service only; items of other services are left
        // alone.
        const Attributes attributes = attributesFor(service, QByteArray());
        secret_service_clear(nullptr, itemSchema(), attributes.get(), cancellable, onFinished,
                             whenFinished([answer, done](GAsyncResult* result) {
                                 secret_service_clear_finish(nullptr, result, &answer->error);
                                 done();
                             }));
    });
}

} // namespace platform::keychain
