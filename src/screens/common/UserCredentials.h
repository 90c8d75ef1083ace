#pragma once

#include <QObject>
#include <QVariantMap>
#include <functional>

// Reads the account session's credentials off the main thread (the keychain may be slow to answer) and hands
// them to `done` on the main thread, unless the context is gone by then.
void readUserCredentials(QObject* context, std::function<void(const QVariantMap& credentials)> done);
