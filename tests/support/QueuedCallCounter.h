#pragma once

// Counts the calls queued to the objects it filters (QMetaObject::invokeMethod with a queued connection,
// queued signals): how often another thread makes an object's thread work.

#include <QEvent>
#include <QObject>

namespace testsupport {

class QueuedCallCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall)
            ++count;
        return false;
    }
    long count = 0;
};

} // namespace testsupport
