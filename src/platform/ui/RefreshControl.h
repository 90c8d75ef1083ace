#pragma once

#include <QWidget>
#include <optional>

class QEvent;
class QWheelEvent;

namespace platform {

// Pull to refresh: a strip above a table's first row. Pulling the table down past the top (a drag or a wheel
// turn while the first row is on show) starts refreshing and says so with refreshRequested; the screen ends
// it with endRefreshing once its reload is done. One pull starts at most one refresh, however far it goes
// and however soon that refresh ends: a drag from press to release, or one turn of the wheel. Screens may
// put their own content into the strip.
class RefreshControl : public QWidget {
    Q_OBJECT

public:
    // How far the content must be pulled before a refresh starts.
    static constexpr int kPullDistance = 60;
    static constexpr int kHeight = 50;
    // Wheel events closer together than this belong to one turn of the wheel.
    static constexpr quint64 kWheelTurnGapMs = 300;

    explicit RefreshControl(QWidget* parent = nullptr);

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing();
    void endRefreshing();

signals:
    // The user pulled: the screen reloads and then calls endRefreshing.
    void refreshRequested();
    void refreshingChanged(bool refreshing);

private:
    friend class TableView;

    // One drag or one turn of the wheel: how far it pulls at the top, and whether it started a refresh yet.
    struct Pull {
        int distance = 0;
        bool startedRefresh = false;
    };

    // Follows a mouse or wheel event that reached the table; atTop says the table shows its first rows.
    void follow(const QEvent& event, bool atTop);
    void followWheel(const QWheelEvent& event, bool atTop);
    // The pull reached this distance: starts a refresh when it is far enough and has started none yet.
    void pullTo(Pull& pull, int distance);

    bool refreshing_ = false;
    // The global y of the press of the drag in progress at the top; none between drags.
    std::optional<int> pressY_;
    Pull drag_;
    Pull wheelTurn_;
    // The time of the latest wheel event of the turn in progress; none when no turn is in progress.
    std::optional<quint64> lastWheelAt_;
};

} // namespace platform
