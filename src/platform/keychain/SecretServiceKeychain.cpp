#include "platform/keychain/SecretServiceKeychain.h"

#include "platform/Log.h"

#include <memory>

// GIO names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

namespace platform::keychain {

namespace {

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

struct HashTableDeleter {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableDeleter>;

// The attributes that select one item of the service, or every item of it when key is null.
Attributes attributesFor(const QByteArray& service, const QByteArray* key) {
    Attributes attributes(g_hash_table_new(g_str_hash, g_str_equal));
    g_hash_table_insert(attributes.get(), const_cast<char*>("service"),
                        const_cast<char*>(service.constData()));
    if (key)
        g_hash_table_insert(attributes.get(), const_cast<char*>("key"), const_cast<char*>(key->constData()));
    return attributes;
}

// Logs a failed call and says what to start when no Secret Service answers. Returns false for convenience.
bool reportFailure(const char* operation, GError* error) {
    const QString reason = QString::fromUtf8(error ? error->message : "unknown error");
    const bool noService = error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR);
    VLOG(QStringLiteral("Keychain %1 failed: %2.%3")
             .arg(QLatin1String(operation), reason,
                  noService
                      ? QStringLiteral(" Start a Secret Service in the desktop session (for example "
                                       "gnome-keyring-daemon --start --components=secrets) and unlock it.")
                      : QString()));
    if (error)
        g_error_free(error);
    return false;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(const QString& service) : service_(service.toUtf8()) {}

bool SecretServiceKeychain::setItem(const QString& key, const QByteArray& value) {
    const QByteArray keyBytes = key.toUtf8();
    const Attributes attributes = attributesFor(service_, &keyBytes);
    SecretValue* secret = secret_value_new(value.constData(), value.size(), "application/octet-stream");
    const QByteArray label = service_ + ' ' + keyBytes;
    GError* error = nullptr;
    const bool stored =
        secret_service_store_sync(nullptr, itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                  label.constData(), secret, nullptr, &error);
    secret_value_unref(secret);
    return stored ? true : reportFailure("store", error);
}

std::optional<KeychainItem> SecretServiceKeychain::item(const QString& key) {
    const QByteArray keyBytes = key.toUtf8();
    const Attributes attributes = attributesFor(service_, &keyBytes);
    GError* error = nullptr;
    GList* found = secret_service_search_sync(
        nullptr, itemSchema(), attributes.get(),
        SecretSearchFlags(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), nullptr, &error);
    if (error) {
        reportFailure("read", error);
        return std::nullopt;
    }
    std::optional<KeychainItem> result;
    if (found) {
        SecretItem* first = SECRET_ITEM(found->data);
        if (SecretValue* secret = secret_item_get_secret(first)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(secret, &length);
            result = KeychainItem{QByteArray(bytes, qsizetype(length)),
                                  QByteArray(g_dbus_proxy_get_object_path(G_DBUS_PROXY(first)))};
            secret_value_unref(secret);
        }
    }
    g_list_free_full(found, g_object_unref);
    return result;
}

bool SecretServiceKeychain::removeItem(const QString& key) {
    const QByteArray keyBytes = key.toUtf8();
    const Attributes attributes = attributesFor(service_, &keyBytes);
    GError* error = nullptr;
    secret_service_clear_sync(nullptr, itemSchema(), attributes.get(), nullptr, &error);
    return error ? reportFailure("remove", error) : true;
}

bool SecretServiceKeychain::removeAll() {
    const Attributes attributes = attributesFor(service_, nullptr);
    GError* error = nullptr;
    secret_service_clear_sync(nullptr, itemSchema(), attributes.get(), nullptr, &error);
    return error ? reportFailure("reset", error) : true;
}

} // namespace platform::keychain
