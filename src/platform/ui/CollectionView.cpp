/*
 * Lays out a single-section grid of fixed-size cells inside a vertical scroll area and recycles
 * cells as they scroll out of view. layoutContent() sets the scroll range from the item count, and
 * layoutVisible() then keeps onShow_ limited to the rows near the viewport. Cells come from the
 * data source, usually through dequeueReusableCell(), and return to reusable_ when putAway() hides
 * and deselects them. Mouse press and release on a cell, seen through an event filter, become
 * tapItem(), which updates selected_ and reports to the data source.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/CollectionViewCell.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

namespace platform {

namespace {
// How far one step of the scroll bar or one line of a wheel turn scrolls.
constexpr int kScrollStep = 20;
} // namespace

// The default selection callbacks do nothing, so a data source overrides only the ones it needs.
void CollectionViewDataSource::didSelectItem(CollectionView&, int) {}
void CollectionViewDataSource::didDeselectItem(CollectionView&, int) {}

CollectionView::CollectionView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // Only vertical scrolling is used; the number of cells per row is fitted to the width instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(kScrollStep);
    viewport()->setAutoFillBackground(false);
}

void CollectionView::registerCell(const QString& reuseIdentifier, CellFactory factory) {
    prototypes_.insert(reuseIdentifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& reuseIdentifier) {
    QList<CollectionViewCell*>& spare = reusable_[reuseIdentifier];
    if (!spare.isEmpty()) {
        // A spare cell is already a child of the viewport with the filter installed, and putAway()
        // has hidden and deselected it.
        return spare.takeLast();
    }
    const auto prototype = prototypes_.constFind(reuseIdentifier);
    if (prototype == prototypes_.constEnd()) {
        return nullptr;
    }
    CollectionViewCell* cell = (*prototype)();
    cell->setParent(viewport());
    // The filter sends this cell's mouse presses and releases to eventFilter(), which turns them
    // into taps.
    cell->installEventFilter(this);
    return cell;
}

void CollectionView::setItemSize(const QSize& size) {
    itemSize_ = size;
    layoutContent();
}

void CollectionView::setSpacing(int spacing) {
    spacing_ = spacing;
    layoutContent();
}

void CollectionView::setAllowsMultipleSelection(bool allowed) {
    allowsMultipleSelection_ = allowed;
    // Turning multiple selection on also turns selection on; turning it off leaves both
    // allowsSelection_ and the current selection as they are.
    if (allowed) {
        allowsSelection_ = true;
    }
}

void CollectionView::putAway(CollectionViewCell* cell) {
    // Null when the data source gave no cell or the cell has already been destroyed.
    if (cell) {
        cell->setSelected(false);
        cell->hide();
        reusable_[cell->reuseIdentifier()].append(cell);
    }
}

void CollectionView::reloadData() {
    for (const auto& [item, cell] : onShow_) {
        putAway(cell);
    }
    onShow_.clear();
    selected_.clear();
    // Without a data source the grid is empty.
    count_ = dataSource_ ? dataSource_->numberOfItems(*this) : 0;
    layoutContent();
}

CollectionViewCell* CollectionView::cellForItem(int item) const {
    const auto placed = onShow_.find(item);
    return placed == onShow_.end() ? nullptr : placed->second.data();
}

void CollectionView::setItemSelected(int item, bool selected) {
    if (selected) {
        // Appends without checking, so tapItem() checks contains() first to keep each item in the
        // list once.
        selected_.append(item);
    } else {
        selected_.removeAll(item);
    }
    if (CollectionViewCell* cell = cellForItem(item)) {
        cell->setSelected(selected);
    }
}

void CollectionView::tapItem(int item) {
    if (!allowsSelection_ || !dataSource_ || item < 0 || item >= count_) {
        return;
    }
    if (!cellForItem(item)) {
        // Scrolling triggers scrollContentsBy() and so layoutVisible(), which places the item's
        // cell before its selected state is set.
        scrollToItem(item);
    }
    if (allowsMultipleSelection_ && selected_.contains(item)) {
        setItemSelected(item, false);
        dataSource_->didDeselectItem(*this, item);
        return;
    }
    if (!allowsMultipleSelection_) {
        // Iterates over a copy, because setItemSelected() removes entries from selected_ during
        // the loop.
        for (int previous : QList<int>(selected_)) {
            if (previous != item) {
                setItemSelected(previous, false);
                dataSource_->didDeselectItem(*this, previous);
            }
        }
    }
    if (!selected_.contains(item)) {
        setItemSelected(item, true);
    }
    // In single selection, tapping the item that is already selected reports didSelectItem again
    // without deselecting it.
    dataSource_->didSelectItem(*this, item);
}

CollectionView::Grid CollectionView::grid() const {
    const int available = viewport()->width();
    Grid grid;
    // At width 400 with 80-wide items and spacing 10: (400 - 10) / 90 gives 4 per row, the used
    // width is 350 and left is 25. The max() keeps at least one per row, so the row arithmetic
    // never divides by zero.
    grid.perRow = std::max(1, (available - spacing_) / (itemSize_.width() + spacing_));
    // The row is centred: the space left over is shared out on both sides.
    const int used = grid.perRow * itemSize_.width() + (grid.perRow - 1) * spacing_;
    grid.left = std::max(0, (available - used) / 2);
    grid.pitch = itemSize_.height() + spacing_;
    return grid;
}

void CollectionView::layoutContent() {
    const Grid shape = grid();
    // Rounds up: 10 items at 4 per row make 3 rows, so with pitch 110 the content is 10 + 330 =
    // 340 high and a 200-high viewport scrolls from 0 to 140.
    const int rows = (count_ + shape.perRow - 1) / shape.perRow;
    const int contentHeight = spacing_ + rows * shape.pitch;
    const int visibleHeight = viewport()->height();
    verticalScrollBar()->setPageStep(visibleHeight);
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - visibleHeight));
    layoutVisible();
}

void CollectionView::placeItem(int item, const Grid& shape) {
    auto placed = onShow_.find(item);
    if (placed == onShow_.end()) {
        CollectionViewCell* cell = dataSource_->cellForItem(*this, item);
        if (cell) {
            if (cell->parentWidget() != viewport()) {
                cell->setParent(viewport());
                cell->installEventFilter(this);
            }
            // Cells go back deselected; what the data source put in stays unless the item is selected.
            if (selected_.contains(item)) {
                cell->setSelected(true);
            }
            cell->show();
        }
        // A null cell is still recorded, so the data source is not asked again for this item until
        // it leaves the visible range.
        placed = onShow_.emplace(item, cell).first;
    }
    if (CollectionViewCell* cell = placed->second) {
        const int row = item / shape.perRow;
        const int column = item % shape.perRow;
        // Item 5 at 4 per row is row 1, column 1: x = 25 + 90 = 115 and y = 10 + 110 - scroll
        // value.
        cell->setGeometry(shape.left + column * (itemSize_.width() + spacing_),
                          spacing_ + row * shape.pitch - verticalScrollBar()->value(), itemSize_.width(),
                          itemSize_.height());
    }
}

void CollectionView::layoutVisible() {
    const Grid shape = grid();
    // The rows that reach into the visible area widened by the overscan.
    const int from = verticalScrollBar()->value() - kOverscan - spacing_;
    const int to = verticalScrollBar()->value() + viewport()->height() + kOverscan - spacing_;
    // At scroll 0, height 200 and pitch 110: from is -110, which clamps to row 0, and to is 290,
    // which gives rows 0 to 2, i.e. items 0 to 11, capped at count_.
    const int firstItem = std::max(0, from / shape.pitch) * shape.perRow;
    const int lastItem = std::min(count_, (std::max(0, to) / shape.pitch + 1) * shape.perRow);
    // Cells outside the range are put away before new ones are requested, so dequeueReusableCell()
    // can hand them out again in the same pass.
    for (auto placed = onShow_.begin(); placed != onShow_.end();) {
        if (placed->first < firstItem || placed->first >= lastItem) {
            putAway(placed->second);
            placed = onShow_.erase(placed);
        } else {
            ++placed;
        }
    }
    for (int item = firstItem; item < lastItem && dataSource_; ++item) {
        placeItem(item, shape);
    }
}

void CollectionView::scrollToItem(int item) {
    if (item < 0 || item >= count_) {
        return;
    }
    const Grid shape = grid();
    const int top = spacing_ + item / shape.perRow * shape.pitch;
    const int bottom = top + itemSize_.height();
    QScrollBar* bar = verticalScrollBar();
    // An item above the view is aligned to the top, one below it to the bottom, and one already
    // fully visible causes no scroll.
    if (top < bar->value()) {
        bar->setValue(top);
    } else if (bottom > bar->value() + viewport()->height()) {
        bar->setValue(bottom - viewport()->height());
    }
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        tapStart_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - tapStart_;
        const auto placed = std::find_if(onShow_.begin(), onShow_.end(), [watched](const auto& entry) {
            return entry.second.data() == watched;
        });
        // A release more than kTapSlop pixels from its press, in Manhattan distance, counts as a
        // drag, not a tap.
        if (placed != onShow_.end() && moved.manhattanLength() < kTapSlop) {
            tapItem(placed->first);
        }
    }
    // Returns the base result, so the cell itself still receives the mouse events.
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool CollectionView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The number per row depends on the width, so a resize recomputes the rows and the scroll
        // range.
        layoutContent();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The offsets are ignored: layoutVisible() positions every cell afresh from the scroll bar value
// instead of moving them.
void CollectionView::scrollContentsBy(int, int) {
    layoutVisible();
}

} // namespace platform
