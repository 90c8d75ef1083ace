#pragma once

#include <QString>

class QWidget;

namespace platform {

class TableView;
class TableViewCell;

// A row's place in a table.
struct IndexPath {
    int section = 0;
    int row = 0;
    bool operator==(const IndexPath& other) const = default;
};

// What a table asks of the screen that fills it: the sections and rows, a cell for each row, the heights, the
// section headers, and what a tap on a row does. Everything but the row count and the cells has a default.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSections(TableView& table);
    virtual int numberOfRows(TableView& table, int section) = 0;
    virtual TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) = 0;
    // The table's row height unless a row says otherwise.
    virtual int heightForRow(TableView& table, const IndexPath& indexPath);
    virtual int heightForHeader(TableView& table, int section);
    // A view for the section's header, or null for the title (or nothing when there is no title).
    virtual QWidget* viewForHeader(TableView& table, int section);
    virtual QString titleForHeader(TableView& table, int section);
    virtual void didSelectRow(TableView& table, const IndexPath& indexPath);
};

} // namespace platform
