/*
 * Ties a search bar to a results table laid over the searched table. The bar's signals switch the
 * controller on and off. Each text change, and each reload of the searched table, re-runs
 * searchTextChanged, which asks the shouldReload callback and shows the results only for non-empty
 * text.
 */
#include "platform/ui/SearchDisplayController.h"

#include "platform/ui/FillParent.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace platform {

SearchDisplayController::SearchDisplayController(SearchBar* searchBar, TableView* searched,
                                                 TableViewDataSource* dataSource)
    : QObject(searchBar), searchBar_(searchBar), results_(new TableView(searched)) {
    results_->setDataSource(dataSource);
    results_->setAutoFillBackground(true);
    FillParent::attach(results_);
    results_->hide();
    connect(searchBar, &SearchBar::textDidBeginEditing, this, [this] { setActive(true, true); });
    // Typing into the bar without having tapped it first also begins a search.
    connect(searchBar, &SearchBar::textChanged, this, [this] {
        if (active_) {
            searchTextChanged();
        } else {
            setActive(true, true);
        }
    });
    connect(searchBar, &SearchBar::cancelButtonClicked, this, [this] { setActive(false, true); });
    connect(searched, &TableView::reloaded, this, &SearchDisplayController::searchTextChanged);
}

void SearchDisplayController::setActive(bool active, bool animated) {
    Q_UNUSED(animated);
    if (active_ == active) {
        return;
    }
    // Set before becomeFirstResponder, which emits textDidBeginEditing and so calls setActive
    // again; that nested call stops at the guard above.
    active_ = active;
    if (active) {
        searchBar_->becomeFirstResponder();
        searchTextChanged();
    } else {
        results_->hide();
    }
}

void SearchDisplayController::searchTextChanged() {
    if (!active_) {
        return;
    }
    const QString text = searchBar_->text();
    // The scope is always passed empty; with no callback set, the results are never reloaded here.
    if (shouldReload_ && shouldReload_(text, QString())) {
        results_->reloadData();
    }
    results_->setVisible(!text.isEmpty());
    // Raised on every call so it stays above the searched table's other children.
    results_->raise();
}

} // namespace platform
