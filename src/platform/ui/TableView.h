#pragma once

#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewDataSource.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <functional>

namespace platform {

class TableViewCell;

// A scrolling list of rows in sections, filled by a data source. Cells come from prototypes registered by
// reuse identifier; reloadData asks the data source for everything again and reuses the cells it had.
class TableView : public QScrollArea {
    Q_OBJECT

public:
    using CellFactory = std::function<TableViewCell*()>;
    // How far a press may move and still count as a tap.
    static constexpr int kTapSlop = 10;

    explicit TableView(QWidget* parent = nullptr);

    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    // A cell of that identifier: a reused one, or a new one of the registered prototype; null when neither.
    TableViewCell* dequeueReusableCell(const QString& reuseIdentifier);

    void reloadData();

    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int height) { rowHeight_ = height; }
    QWidget* tableHeaderView() const { return tableHeader_; }
    // The view above the first section; the table takes it over.
    void setTableHeaderView(QWidget* view);

    int numberOfSections() const { return rows_.size(); }
    int numberOfRows(int section) const;
    // The cell on show for a row, or null.
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    // The section header on show, or null.
    QWidget* headerForSection(int section) const;

    int contentHeight() const;
    int contentOffset() const;
    void setContentOffset(int y, bool animated);
    // Shows the last rows when the content is taller than the table.
    void scrollToBottom(bool animated);

    // Answers a tap on the row as the user's tap would.
    void selectRow(const IndexPath& indexPath);

    // Pull to refresh; the table takes the control over. While it refreshes, its strip shows above the rows.
    RefreshControl* refreshControl() const { return refreshControl_; }
    void setRefreshControl(RefreshControl* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Placed {
        QPointer<QWidget> widget;
        int height = 0;
    };

    void recycle();
    // Follows drags and wheel turns at the top of the content that pull it down.
    bool trackPull(QEvent* event);
    void layoutContent();

    TableViewDataSource* dataSource_ = nullptr;
    QWidget* content_;
    QPointer<QWidget> tableHeader_;
    QPointer<RefreshControl> refreshControl_;
    int pressY_ = -1;
    QPoint tapStart_;
    int rowHeight_ = 44;
    QHash<QString, CellFactory> prototypes_;
    QHash<QString, QList<TableViewCell*>> reusable_;
    QList<Placed> headers_;                  // one per section
    QList<QList<Placed>> rows_;              // per section
    QHash<QWidget*, IndexPath> cellIndexes_; // cells on show
};

} // namespace platform
