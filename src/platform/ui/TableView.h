#pragma once

#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewDataSource.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

namespace platform {

class TableViewCell;

// A scrolling list of rows in sections, filled by a data source. reloadData asks the data source for the
// counts and heights of everything; cells and section headers are asked for only while their rows are on show
// (or just about to be), and a cell scrolled out goes back to be dequeued again for another row. Cells come
// from prototypes registered by reuse identifier.
class TableView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using CellFactory = std::function<TableViewCell*()>;
    // How far a press may move and still count as a tap.
    static constexpr int kTapSlop = 10;
    // How far beyond the visible area rows are made ready, so that a short scroll finds them there.
    static constexpr int kOverscan = 100;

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

    int numberOfSections() const { return static_cast<int>(sectionStarts_.size()); }
    int numberOfRows(int section) const;
    // The cell on show for a row, or null when the row is scrolled out of sight.
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    // The section header on show, or null.
    QWidget* headerForSection(int section) const;

    int contentHeight() const;
    int contentOffset() const;
    void setContentOffset(int y, bool animated);
    // Shows the last rows when the content is taller than the table.
    void scrollToBottom(bool animated);
    // Scrolls as little as brings the whole row into sight.
    void scrollToRow(const IndexPath& indexPath, bool animated);

    // Answers a tap on the row as the user's tap would.
    void selectRow(const IndexPath& indexPath);

    // Pull to refresh; the table takes the control over. While it refreshes, its strip shows above the rows.
    RefreshControl* refreshControl() const { return refreshControl_; }
    void setRefreshControl(RefreshControl* control);

signals:
    // reloadData has taken the data source's rows as they are now.
    void reloaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A section header (row -1) or a row, where it starts below the table header.
    struct Slot {
        int top = 0;
        int height = 0;
        int section = 0;
        int row = -1;
    };

    // Where the sections start in the content: below the refresh strip and the table header.
    int sectionsTop() const;
    int slotIndex(const IndexPath& indexPath) const;
    // Sizes the scroll range to the content, then places what is on show.
    void layoutContent();
    // Asks for the cells and headers that came into sight and puts away those that left it.
    void layoutVisible();
    QWidget* makeSlotWidget(const Slot& slot);
    void putAway(QWidget* widget);

    TableViewDataSource* dataSource_ = nullptr;
    QPointer<QWidget> tableHeader_;
    QPointer<RefreshControl> refreshControl_;
    // The cell the press of the click in progress went to, and where: a release taps a row only when its
    // press went to that row, not to an alert that has closed since.
    QPointer<QWidget> pressedCell_;
    QPoint tapStart_;
    int rowHeight_ = 44;
    QHash<QString, CellFactory> prototypes_;
    QHash<QString, QList<TableViewCell*>> reusable_;
    std::vector<Slot> slots_;        // every header and row, top to bottom
    std::vector<int> sectionStarts_; // the slot of each section's header
    // By slot: the cell or header on show (null when the data source gave none).
    std::map<int, QPointer<QWidget>> onShow_;
    QHash<QWidget*, IndexPath> cellIndexes_; // cells on show
};

} // namespace platform
