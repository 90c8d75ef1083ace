#pragma once

#include <QObject>
#include <QString>

namespace platform::tunnel {

// The device-wide notification of tunnel status changes: posted on the main thread for every change of any
// of the application's tunnels, naming the configuration; observers read the status themselves.
class TunnelStatusCenter : public QObject {
    Q_OBJECT
public:
    static TunnelStatusCenter& shared();

signals:
    void statusDidChange(const QString& configurationIdentifier);
};

} // namespace platform::tunnel
