#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>
#include <functional>
#include <map>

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

// A scrolling grid of equally sized cells laid out in rows, as many to a row as fit. Cells are asked for only
// while their items are on show (or just about to be); a cell scrolled out goes back to be dequeued again for
// another item. A tap selects an item; with multiple selection a second tap deselects it. Reloading asks for
// everything again and drops the selection.
class CollectionView : public QAbstractScrollArea {
    Q_OBJECT

public:
    using CellFactory = std::function<CollectionViewCell*()>;
    static constexpr int kTapSlop = 10;
    // How far beyond the visible area items are made ready, so that a short scroll finds them there.
    static constexpr int kOverscan = 100;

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
    int numberOfItems() const { return count_; }
    // The cell on show for an item, or null when the item is scrolled out of sight.
    CollectionViewCell* cellForItem(int item) const;
    // Scrolls as little as brings the whole item into sight.
    void scrollToItem(int item);
    // The selected items in the order they were selected.
    QList<int> indexPathsForSelectedItems() const { return selected_; }

    // Answers a tap on the item as the user's tap would, scrolling it into sight first.
    void tapItem(int item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Grid {
        int perRow = 1;
        int left = 0;
        int pitch = 0; // from one row's top to the next's
    };

    Grid grid() const;
    // Sizes the scroll range to the content, then places what is on show.
    void layoutContent();
    // Asks for the cells that came into sight and puts away those that left it.
    void layoutVisible();
    void placeItem(int item, const Grid& grid);
    void putAway(CollectionViewCell* cell);
    void setItemSelected(int item, bool selected);

    CollectionViewDataSource* dataSource_ = nullptr;
    QSize itemSize_{80, 100};
    int spacing_ = 10;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    QHash<QString, CellFactory> prototypes_;
    QHash<QString, QList<CollectionViewCell*>> reusable_;
    int count_ = 0;
    std::map<int, QPointer<CollectionViewCell>> onShow_; // by item
    QList<int> selected_;
    QPoint tapStart_;
};

} // namespace platform
