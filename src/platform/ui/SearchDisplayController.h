#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

namespace platform {

class SearchBar;
class TableView;
class TableViewDataSource;

// Searching a table: while active, the search bar's text is handed to the screen, and a results table of its
// own, filled by the same data source, lies over the searched table as soon as there is text. Editing the
// search bar makes it active; its cancel button ends it. Each reload of the searched table hands the text to
// the screen again, so the results never show (or join) a row of a list the table no longer has.
class SearchDisplayController : public QObject {
    Q_OBJECT

public:
    // Answers whether the results table must be reloaded for the new search text (the searchString) and the
    // title of the selected scope (empty: the bar has no scopes).
    using ShouldReload = std::function<bool(const QString& searchString, const QString& scope)>;

    // The results table covers `searched`; the search bar belongs to whoever lays it out.
    SearchDisplayController(SearchBar* searchBar, TableView* searched, TableViewDataSource* dataSource);

    SearchBar* searchBar() const { return searchBar_; }
    TableView* searchResultsTableView() const { return results_; }
    void setShouldReloadTableForSearchString(ShouldReload shouldReload) {
        shouldReload_ = std::move(shouldReload);
    }

    bool isActive() const { return active_; }
    void setActive(bool active, bool animated);

private:
    void searchTextChanged();

    QPointer<SearchBar> searchBar_;
    TableView* results_;
    ShouldReload shouldReload_;
    bool active_ = false;
};

} // namespace platform
