#include "platform/ui/TableView.h"

#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewCell.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

namespace platform {

TableView::TableView(QWidget* parent) : QScrollArea(parent), content_(new QWidget) {
    setWidget(content_);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    viewport()->installEventFilter(this);
}

void TableView::setRefreshControl(RefreshControl* control) {
    if (refreshControl_ && refreshControl_ != control) {
        refreshControl_->deleteLater();
    }
    refreshControl_ = control;
    if (control) {
        control->setParent(content_);
        connect(control, &RefreshControl::refreshingChanged, this, [this] { layoutContent(); });
    }
    layoutContent();
}

bool TableView::trackPull(QEvent* event) {
    if (!refreshControl_ || contentOffset() > 0) {
        pressY_ = -1;
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressY_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y();
        break;
    case QEvent::MouseMove:
        if (pressY_ >= 0) {
            refreshControl_->pulled(static_cast<QMouseEvent*>(event)->globalPosition().toPoint().y() -
                                    pressY_);
        }
        break;
    case QEvent::MouseButtonRelease:
        pressY_ = -1;
        break;
    case QEvent::Wheel:
        // A wheel turned up at the top pulls as far as it would scroll.
        refreshControl_->pulled(static_cast<QWheelEvent*>(event)->angleDelta().y());
        break;
    default:
        break;
    }
    return false;
}

void TableView::registerCell(const QString& reuseIdentifier, CellFactory factory) {
    prototypes_.insert(reuseIdentifier, std::move(factory));
}

TableViewCell* TableView::dequeueReusableCell(const QString& reuseIdentifier) {
    QList<TableViewCell*>& pool = reusable_[reuseIdentifier];
    if (!pool.isEmpty()) {
        TableViewCell* cell = pool.takeLast();
        cell->prepareForReuse();
        return cell;
    }
    const auto prototype = prototypes_.constFind(reuseIdentifier);
    if (prototype == prototypes_.constEnd()) {
        return nullptr;
    }
    TableViewCell* cell = (*prototype)();
    cell->reuseIdentifier_ = reuseIdentifier;
    return cell;
}

void TableView::setTableHeaderView(QWidget* view) {
    if (tableHeader_ && tableHeader_ != view) {
        tableHeader_->deleteLater();
    }
    tableHeader_ = view;
    if (view) {
        view->setParent(content_);
        view->show();
    }
    layoutContent();
}

void TableView::recycle() {
    for (const QList<Placed>& section : rows_) {
        for (const Placed& placed : section) {
            auto* cell = qobject_cast<TableViewCell*>(placed.widget.data());
            if (!cell) {
                continue;
            }
            cell->hide();
            cell->removeEventFilter(this);
            if (cell->reuseIdentifier().isEmpty()) {
                cell->deleteLater();
            } else {
                reusable_[cell->reuseIdentifier()].append(cell);
            }
        }
    }
    for (const Placed& header : headers_) {
        if (header.widget) {
            header.widget->hide();
            header.widget->deleteLater();
        }
    }
    rows_.clear();
    headers_.clear();
    cellIndexes_.clear();
}

void TableView::reloadData() {
    recycle();
    if (!dataSource_) {
        layoutContent();
        return;
    }
    const int sections = dataSource_->numberOfSections(*this);
    for (int section = 0; section < sections; ++section) {
        Placed header{nullptr, dataSource_->heightForHeader(*this, section)};
        if (header.height > 0) {
            header.widget = dataSource_->viewForHeader(*this, section);
            const QString title = dataSource_->titleForHeader(*this, section);
            if (!header.widget && !title.isEmpty()) {
                header.widget = new QLabel(title);
            }
            if (header.widget) {
                header.widget->setParent(content_);
                header.widget->show();
            }
        }
        headers_.append(header);
        QList<Placed> placedRows;
        const int rows = dataSource_->numberOfRows(*this, section);
        for (int row = 0; row < rows; ++row) {
            const IndexPath indexPath{section, row};
            TableViewCell* cell = dataSource_->cellForRow(*this, indexPath);
            const int height = dataSource_->heightForRow(*this, indexPath);
            if (cell) {
                cell->setParent(content_);
                cell->installEventFilter(this);
                cell->show();
                cellIndexes_.insert(cell, indexPath);
            }
            placedRows.append({cell, height});
        }
        rows_.append(placedRows);
    }
    layoutContent();
}

void TableView::layoutContent() {
    const int width = viewport()->width();
    int y = 0;
    if (refreshControl_) {
        refreshControl_->setGeometry(0, 0, width, RefreshControl::kHeight);
        refreshControl_->setVisible(refreshControl_->isRefreshing());
        if (refreshControl_->isRefreshing()) {
            y += RefreshControl::kHeight;
        }
    }
    if (tableHeader_) {
        tableHeader_->setGeometry(0, y, width, tableHeader_->height());
        y += tableHeader_->height();
    }
    for (int section = 0; section < rows_.size(); ++section) {
        const Placed& header = headers_[section];
        if (header.widget) {
            header.widget->setGeometry(0, y, width, header.height);
        }
        y += header.height;
        for (const Placed& placed : rows_[section]) {
            if (placed.widget) {
                placed.widget->setGeometry(0, y, width, placed.height);
            }
            y += placed.height;
        }
    }
    content_->resize(width, y);
}

void TableView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutContent();
}

int TableView::numberOfRows(int section) const {
    return section >= 0 && section < rows_.size() ? rows_[section].size() : 0;
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    if (indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) {
        return nullptr;
    }
    return qobject_cast<TableViewCell*>(rows_[indexPath.section][indexPath.row].widget.data());
}

QWidget* TableView::headerForSection(int section) const {
    return section >= 0 && section < headers_.size() ? headers_[section].widget.data() : nullptr;
}

int TableView::contentHeight() const {
    return content_->height();
}

int TableView::contentOffset() const {
    return verticalScrollBar()->value();
}

void TableView::setContentOffset(int y, bool animated) {
    Q_UNUSED(animated);
    verticalScrollBar()->setValue(y);
}

void TableView::scrollToBottom(bool animated) {
    if (contentHeight() > viewport()->height()) {
        setContentOffset(contentHeight() - viewport()->height(), animated);
    }
}

void TableView::selectRow(const IndexPath& indexPath) {
    if (dataSource_ && indexPath.row >= 0 && indexPath.row < numberOfRows(indexPath.section)) {
        dataSource_->didSelectRow(*this, indexPath);
    }
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() || cellIndexes_.contains(static_cast<QWidget*>(watched))) {
        trackPull(event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        tapStart_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        // A drag is not a tap.
        const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - tapStart_;
        const auto found = cellIndexes_.constFind(static_cast<QWidget*>(watched));
        if (found != cellIndexes_.constEnd() && moved.manhattanLength() < kTapSlop) {
            selectRow(*found);
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace platform
