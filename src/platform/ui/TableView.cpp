/*
 * reloadData flattens the data source into slots_: for each section, a header slot (row -1)
 * followed by its row slots, each with a top offset measured below the sections' start.
 * sectionStarts_ records the slot of each section's header. layoutContent sizes the scroll range
 * from contentHeight. layoutVisible binary-searches the slots that overlap the visible band plus
 * the overscan, puts away widgets outside it and asks the data source for new ones. Cells that are
 * put away join a pool per reuse identifier, which dequeueReusableCell draws from. An event filter
 * on the viewport and on the cells feeds the refresh control and turns a press and release on one
 * cell into a row selection.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewCell.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <numeric>

namespace platform {

namespace {
// How far one step of the scroll bar or one line of a wheel turn scrolls.
constexpr int kScrollStep = 20;
} // namespace

TableView::TableView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kScrollStep);
    viewport()->setAutoFillBackground(false);
    // The filter lets presses on empty viewport area reach the refresh control too.
    viewport()->installEventFilter(this);
}

void TableView::setRefreshControl(RefreshControl* control) {
    // Replacing the control deletes the old one; passing the same control again keeps it.
    if (refreshControl_ && refreshControl_ != control) {
        refreshControl_->deleteLater();
    }
    refreshControl_ = control;
    if (control) {
        control->setParent(viewport());
        // Refreshing shows or hides the strip, which changes sectionsTop, so the layout is redone.
        connect(control, &RefreshControl::refreshingChanged, this, [this] { layoutContent(); });
    }
    layoutContent();
}

void TableView::registerCell(const QString& reuseIdentifier, CellFactory factory) {
    prototypes_.insert(reuseIdentifier, std::move(factory));
}

TableViewCell* TableView::dequeueReusableCell(const QString& reuseIdentifier) {
    // operator[] creates an empty pool for an identifier seen for the first time.
    QList<TableViewCell*>& pool = reusable_[reuseIdentifier];
    if (!pool.isEmpty()) {
        TableViewCell* cell = pool.takeLast();
        // Only reused cells get prepareForReuse; new ones are returned as the factory built them.
        cell->prepareForReuse();
        return cell;
    }
    const auto prototype = prototypes_.constFind(reuseIdentifier);
    if (prototype == prototypes_.constEnd()) {
        return nullptr;
    }
    TableViewCell* cell = (*prototype)();
    // The stamp lets putAway return the cell to the right pool, whatever identifier the factory
    // gave it.
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

void TableView::setTableHeaderView(QWidget* view) {
    if (tableHeader_ && tableHeader_ != view) {
        tableHeader_->deleteLater();
    }
    tableHeader_ = view;
    if (view) {
        view->setParent(viewport());
        view->show();
    }
    layoutContent();
}

void TableView::putAway(QWidget* widget) {
    if (!widget) {
        return;
    }
    widget->hide();
    auto* cell = qobject_cast<TableViewCell*>(widget);
    // Only cells are ever put into cellIndexes_, so headers fail the remove and are deleted. The
    // short-circuit also means cell is only used when it is a real cell.
    if (cellIndexes_.remove(widget) && !cell->reuseIdentifier().isEmpty()) {
        reusable_[cell->reuseIdentifier()].append(cell);
    } else {
        // Headers and cells of no identifier are made anew each time they come into sight.
        widget->deleteLater();
    }
}

void TableView::reloadData() {
    // Widgets on show are put away before the slots they refer to are rebuilt.
    for (const auto& [slot, widget] : onShow_) {
        putAway(widget);
    }
    onShow_.clear();
    cellIndexes_.clear();
    slots_.clear();
    sectionStarts_.clear();
    // Without a data source there are no sections and the table is empty.
    const int sections = dataSource_ ? dataSource_->numberOfSections(*this) : 0;
    std::vector<int> rowCounts(sections);
    for (int section = 0; section < sections; ++section) {
        rowCounts[section] = dataSource_->numberOfRows(*this, section);
    }
    // One header slot per section plus one slot per row.
    slots_.reserve(sections + std::accumulate(rowCounts.begin(), rowCounts.end(), size_t{0}));
    int top = 0;
    for (int section = 0; section < sections; ++section) {
        // For example, sections with 2 rows and 1 row give the slots header, row, row, header,
        // row, and sectionStarts_ becomes {0, 3}.
        sectionStarts_.push_back(static_cast<int>(slots_.size()));
        const int headerHeight = dataSource_->heightForHeader(*this, section);
        // The header slot is added even at height 0, so slot indexes stay regular; makeSlotWidget
        // skips such headers.
        slots_.push_back({top, headerHeight, section, -1});
        top += headerHeight;
        for (int row = 0; row < rowCounts[section]; ++row) {
            // For example, a header of height 20 followed by rows of height 44 puts the rows at
            // tops 20 and 64.
            const int height = dataSource_->heightForRow(*this, {section, row});
            slots_.push_back({top, height, section, row});
            top += height;
        }
    }
    layoutContent();
    emit reloaded();
}

QWidget* TableView::makeSlotWidget(const Slot& slot) {
    if (slot.row < 0) {
        // A header of zero height gets no widget, and the data source is not asked for one.
        if (slot.height <= 0) {
            return nullptr;
        }
        QWidget* header = dataSource_->viewForHeader(*this, slot.section);
        // A title is asked for only when the data source gave no custom header view.
        const QString title = header ? QString() : dataSource_->titleForHeader(*this, slot.section);
        if (!title.isEmpty()) {
            header = new QLabel(title);
        }
        if (header) {
            header->setParent(viewport());
            header->show();
        }
        return header;
    }
    const IndexPath indexPath{slot.section, slot.row};
    TableViewCell* cell = dataSource_->cellForRow(*this, indexPath);
    if (cell) {
        // A reused cell already belongs to the viewport, so the event filter is installed only
        // once per cell.
        if (cell->parentWidget() != viewport()) {
            cell->setParent(viewport());
            cell->installEventFilter(this);
        }
        cellIndexes_.insert(cell, indexPath);
        cell->show();
    }
    return cell;
}

int TableView::sectionsTop() const {
    // The strip takes up space only while the control is refreshing.
    const int strip = refreshControl_ && refreshControl_->isRefreshing() ? RefreshControl::kHeight : 0;
    return strip + (tableHeader_ ? tableHeader_->height() : 0);
}

void TableView::layoutContent() {
    const int visibleHeight = viewport()->height();
    verticalScrollBar()->setPageStep(visibleHeight);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight() - visibleHeight));
    layoutVisible();
}

void TableView::layoutVisible() {
    const int width = viewport()->width();
    const int offset = contentOffset();
    if (refreshControl_) {
        refreshControl_->setGeometry(0, -offset, width, RefreshControl::kHeight);
        refreshControl_->setVisible(refreshControl_->isRefreshing());
    }
    const int top = sectionsTop();
    if (tableHeader_) {
        tableHeader_->setGeometry(0, top - tableHeader_->height() - offset, width, tableHeader_->height());
    }
    // The slots that reach into the visible area widened by the overscan, in the sections' own coordinates.
    const int from = offset - top - kOverscan;
    const int to = offset - top + viewport()->height() + kOverscan;
    // partition_point works because tops only grow along slots_; first is the first slot whose
    // bottom lies below from.
    const auto first = std::partition_point(slots_.begin(), slots_.end(),
                                            [from](const Slot& s) { return s.top + s.height <= from; });
    // last is the first slot that starts at or below to, so [first, last) is the band to show.
    const auto last = std::partition_point(first, slots_.end(), [to](const Slot& s) { return s.top < to; });
    const int firstIndex = static_cast<int>(first - slots_.begin());
    const int lastIndex = static_cast<int>(last - slots_.begin());
    for (auto placed = onShow_.begin(); placed != onShow_.end();) {
        if (placed->first < firstIndex || placed->first >= lastIndex) {
            putAway(placed->second);
            placed = onShow_.erase(placed);
        } else {
            ++placed;
        }
    }
    for (int index = firstIndex; index < lastIndex; ++index) {
        const Slot& slot = slots_[index];
        auto placed = onShow_.find(index);
        if (placed == onShow_.end()) {
            // A null widget is stored too, so the data source is not asked again on every scroll
            // while that slot stays in the band.
            placed = onShow_.emplace(index, makeSlotWidget(slot)).first;
        }
        if (placed->second) {
            // Converts section coordinates to viewport coordinates: add sectionsTop and subtract
            // the scroll offset.
            placed->second->setGeometry(0, top + slot.top - offset, width, slot.height);
        }
    }
}

bool TableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // A resize changes the page step and the scroll range, not just what is visible.
        layoutContent();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The deltas are ignored; layoutVisible places everything again from the current offset.
void TableView::scrollContentsBy(int, int) {
    layoutVisible();
}

int TableView::numberOfRows(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return 0;
    }
    // The row count is the number of slots up to the next header, minus this header. With starts
    // {0, 3} and 5 slots, section 0 has 3-0-1 = 2 rows and section 1 has 5-3-1 = 1.
    const size_t end = section + 1 < numberOfSections() ? sectionStarts_[section + 1] : slots_.size();
    return static_cast<int>(end - sectionStarts_[section]) - 1;
}

int TableView::slotIndex(const IndexPath& indexPath) const {
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) {
        return -1;
    }
    // The +1 skips the section's header slot.
    return sectionStarts_[indexPath.section] + 1 + indexPath.row;
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    // An invalid path gives -1, which is never a key in onShow_, so the result is null.
    const auto placed = onShow_.find(slotIndex(indexPath));
    return placed == onShow_.end() ? nullptr : qobject_cast<TableViewCell*>(placed->second.data());
}

QWidget* TableView::headerForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) {
        return nullptr;
    }
    const auto placed = onShow_.find(sectionStarts_[section]);
    return placed == onShow_.end() ? nullptr : placed->second.data();
}

int TableView::contentHeight() const {
    // The bottom of the last slot, plus the refresh strip and the table header.
    return sectionsTop() + (slots_.empty() ? 0 : slots_.back().top + slots_.back().height);
}

int TableView::contentOffset() const {
    return verticalScrollBar()->value();
}

void TableView::setContentOffset(int y, bool animated) {
    Q_UNUSED(animated);
    // QScrollBar clamps the value to its range, and a change of value reaches scrollContentsBy,
    // which lays out again.
    verticalScrollBar()->setValue(y);
}

void TableView::scrollToBottom(bool animated) {
    // Content no taller than the viewport is left unscrolled.
    if (contentHeight() > viewport()->height()) {
        setContentOffset(contentHeight() - viewport()->height(), animated);
    }
}

void TableView::scrollToRow(const IndexPath& indexPath, bool animated) {
    const int index = slotIndex(indexPath);
    if (index < 0) {
        return;
    }
    const int top = sectionsTop() + slots_[index].top;
    const int bottom = top + slots_[index].height;
    // For example, a row at top 500, 44 high, in a 400-high viewport at offset 0 ends at 544, so
    // the offset becomes 144.
    if (top < contentOffset()) {
        setContentOffset(top, animated);
    } else if (bottom > contentOffset() + viewport()->height()) {
        setContentOffset(bottom - viewport()->height(), animated);
    }
}

void TableView::selectRow(const IndexPath& indexPath) {
    // Invalid paths and a missing data source are ignored.
    if (dataSource_ && slotIndex(indexPath) >= 0) {
        dataSource_->didSelectRow(*this, indexPath);
    }
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = static_cast<QWidget*>(watched);
    const bool onCell = cellIndexes_.contains(widget);
    if (refreshControl_ && (watched == viewport() || onCell)) {
        // The control is told whether the table is at its top, so a pull only counts there.
        refreshControl_->follow(*event, contentOffset() <= 0);
    }
    // The second press of a double click comes as a double-click event alone: it is no new tap.
    if (event->type() == QEvent::MouseButtonPress && onCell) {
        // The press is remembered for the release that follows; a QPointer clears it if the cell
        // is destroyed in between.
        pressedCell_ = widget;
        tapStart_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // A drag is not a tap.
        const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - tapStart_;
        // For example, a press at (100,100) and a release at (104,105) move 9, under kTapSlop 10,
        // so this counts as a tap.
        const bool tapped = onCell && widget == pressedCell_ && moved.manhattanLength() < kTapSlop;
        // Cleared on every release, so a later release without its own press on a cell cannot tap.
        pressedCell_ = nullptr;
        if (tapped) {
            // cellIndexes_ maps the cell still on show to the index path of its row.
            selectRow(cellIndexes_.value(widget));
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace platform
