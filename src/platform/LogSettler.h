#pragma once

#include <QObject>
#include <QTimer>

namespace platform {

// Writes the log's counted bursts once their second has passed, on a timer of the thread it lives in, so a
// burst followed by silence still has its count in the log while the program runs. One lives as long as the
// application.
class LogSettler : public QObject {
public:
    explicit LogSettler(QObject* parent = nullptr);
    ~LogSettler() override;

private:
    QTimer timer_;
};

} // namespace platform
