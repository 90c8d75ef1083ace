#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <functional>

namespace platform {

class CollectionView;
class CollectionViewCell;

// What a grid asks of the screen that fills it: its items (one section), a cell for each, and what a tap
// selects or deselects.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    virtual int numberOfItems(CollectionView& view) = 0;
    virtual CollectionViewCell* cellForItem(CollectionView& view, int item) = 0;
    virtual void didSelectItem(CollectionView& view, int item);
    virtual void didDeselectItem(CollectionView& view, int item);
};

// A scrolling grid of equally sized cells laid out in rows, as many to a row as fit. A tap selects an item;
// with multiple selection a second tap deselects it. Reloading asks for everything again and drops the
// selection.
class CollectionView : public QScrollArea {
    Q_OBJECT

public:
    using CellFactory = std::function<CollectionViewCell*()>;
    static constexpr int kTapSlop = 10;

    explicit CollectionView(QWidget* parent = nullptr);

    void setDataSource(CollectionViewDataSource* dataSource) { dataSource_ = dataSource; }
    void registerCell(const QString& reuseIdentifier, CellFactory factory);
    // A cell of that identifier: a reused one, or a new one of the registered prototype; null when neither.
    CollectionViewCell* dequeueReusableCell(const QString& reuseIdentifier);

    QSize itemSize() const { return itemSize_; }
    void setItemSize(const QSize& size);
    int spacing() const { return spacing_; }
    void setSpacing(int spacing);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allowed) { allowsSelection_ = allowed; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allowed);

    void reloadData();
    int numberOfItems() const { return static_cast<int>(cells_.size()); }
    CollectionViewCell* cellForItem(int item) const;
    // The selected items in the order they were selected.
    QList<int> indexPathsForSelectedItems() const { return selected_; }

    // Answers a tap on the item as the user's tap would.
    void tapItem(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutCells();
    void setItemSelected(int item, bool selected);

    CollectionViewDataSource* dataSource_ = nullptr;
    QWidget* content_;
    QSize itemSize_{80, 100};
    int spacing_ = 10;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    QHash<QString, CellFactory> prototypes_;
    QHash<QString, QList<CollectionViewCell*>> reusable_;
    QList<QPointer<CollectionViewCell>> cells_;
    QList<int> selected_;
    QPoint tapStart_;
};

} // namespace platform
