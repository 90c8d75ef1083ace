/*
 * Default answers for a table's optional questions: one section, the table's own height for every
 * row, no header (zero height, no view, empty title), and nothing done when a row is selected.
 */
#include "platform/ui/TableViewDataSource.h"

#include "platform/ui/TableView.h"

namespace platform {

int TableViewDataSource::numberOfSections(TableView&) {
    return 1;
}

int TableViewDataSource::heightForRow(TableView& table, const IndexPath&) {
    return table.rowHeight();
}

int TableViewDataSource::heightForHeader(TableView&, int) {
    return 0;
}

QWidget* TableViewDataSource::viewForHeader(TableView&, int) {
    return nullptr;
}

QString TableViewDataSource::titleForHeader(TableView&, int) {
    return QString();
}

void TableViewDataSource::didSelectRow(TableView&, const IndexPath&) {}

} // namespace platform
