#pragma once

#include <QWidget>

namespace platform {

// Pull to refresh: a strip above a table's first row. Pulling the table down past the top (a drag or a wheel
// turn while the first row is on show) starts refreshing and says so with refreshRequested; the screen ends
// it with endRefreshing once its reload is done. Screens may put their own content into the strip.
class RefreshControl : public QWidget {
    Q_OBJECT

public:
    // How far the content must be pulled before a refresh starts.
    static constexpr int kPullDistance = 60;
    static constexpr int kHeight = 50;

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
    // The user pulled by this many points at the top of the table.
    void pulled(int distance);

    bool refreshing_ = false;
};

} // namespace platform
