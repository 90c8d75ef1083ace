#include "platform/ui/CollectionView.h"

#include "platform/ui/CollectionViewCell.h"

#include <QMouseEvent>

namespace platform {

void CollectionViewDataSource::didSelectItem(CollectionView&, int) {}
void CollectionViewDataSource::didDeselectItem(CollectionView&, int) {}

CollectionView::CollectionView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setWidget(content_);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
}

void CollectionView::registerCell(const QString& reuseIdentifier, CellFactory factory) {
    prototypes_.insert(reuseIdentifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& reuseIdentifier) {
    QList<CollectionViewCell*>& spare = reusable_[reuseIdentifier];
    if (!spare.isEmpty()) {
        return spare.takeLast();
    }
    const auto prototype = prototypes_.constFind(reuseIdentifier);
    if (prototype == prototypes_.constEnd()) {
        return nullptr;
    }
    CollectionViewCell* cell = (*prototype)();
    cell->setParent(content_);
    cell->installEventFilter(this);
    return cell;
}

void CollectionView::setItemSize(const QSize& size) {
    itemSize_ = size;
    layoutCells();
}

void CollectionView::setSpacing(int spacing) {
    spacing_ = spacing;
    layoutCells();
}

void CollectionView::setAllowsMultipleSelection(bool allowed) {
    allowsMultipleSelection_ = allowed;
    if (allowed) {
        allowsSelection_ = true;
    }
}

void CollectionView::reloadData() {
    for (const QPointer<CollectionViewCell>& cell : cells_) {
        if (cell) {
            cell->setSelected(false);
            cell->hide();
            reusable_[cell->reuseIdentifier()].append(cell);
        }
    }
    cells_.clear();
    selected_.clear();
    const int count = dataSource_ ? dataSource_->numberOfItems(*this) : 0;
    for (int item = 0; item < count; ++item) {
        CollectionViewCell* cell = dataSource_->cellForItem(*this, item);
        cells_.append(cell);
        if (cell) {
            reusable_[cell->reuseIdentifier()].removeAll(cell);
            cell->show();
        }
    }
    layoutCells();
}

CollectionViewCell* CollectionView::cellForItem(int item) const {
    return item >= 0 && item < cells_.size() ? cells_[item].data() : nullptr;
}

void CollectionView::setItemSelected(int item, bool selected) {
    if (selected) {
        selected_.append(item);
    } else {
        selected_.removeAll(item);
    }
    if (CollectionViewCell* cell = cellForItem(item)) {
        cell->setSelected(selected);
    }
}

void CollectionView::tapItem(int item) {
    if (!allowsSelection_ || !dataSource_ || item < 0 || item >= cells_.size()) {
        return;
    }
    if (allowsMultipleSelection_ && selected_.contains(item)) {
        setItemSelected(item, false);
        dataSource_->didDeselectItem(*this, item);
        return;
    }
    if (!allowsMultipleSelection_) {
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
    dataSource_->didSelectItem(*this, item);
}

void CollectionView::layoutCells() {
    const int available = viewport()->width();
    const int perRow = std::max(1, (available - spacing_) / (itemSize_.width() + spacing_));
    // The row is centred: the space left over is shared out on both sides.
    const int used = perRow * itemSize_.width() + (perRow - 1) * spacing_;
    const int left = std::max(0, (available - used) / 2);
    int rows = 0;
    for (int item = 0; item < cells_.size(); ++item) {
        const int row = item / perRow;
        const int column = item % perRow;
        rows = row + 1;
        if (CollectionViewCell* cell = cells_[item]) {
            cell->setGeometry(left + column * (itemSize_.width() + spacing_),
                              spacing_ + row * (itemSize_.height() + spacing_), itemSize_.width(),
                              itemSize_.height());
        }
    }
    content_->resize(available, spacing_ + rows * (itemSize_.height() + spacing_));
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        tapStart_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - tapStart_;
        const int item = cells_.indexOf(qobject_cast<CollectionViewCell*>(watched));
        if (item >= 0 && moved.manhattanLength() < kTapSlop) {
            tapItem(item);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCells();
}

} // namespace platform
