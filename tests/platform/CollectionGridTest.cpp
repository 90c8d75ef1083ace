/*
 * Tests a grid collection view fed by a data source that names each cell after its item and logs
 * selection changes as "+n" and "-n". The fixture registers one reuse identifier, sets 80×100
 * items in a 320×400 view, and loads the data before each test.
 */
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// A grid of numbered cells that records the taps it hears of.
class Numbers : public platform::CollectionViewDataSource {
public:
    int numberOfItems(platform::CollectionView&) override { return count; }
    platform::CollectionViewCell* cellForItem(platform::CollectionView& view, int item) override {
        // Relies on the "Number" factory registered in SetUp; the view returns either a reused
        // cell or a new one made by that factory.
        platform::CollectionViewCell* cell = view.dequeueReusableCell(QStringLiteral("Number"));
        cell->setObjectName(QString::number(item));
        return cell;
    }
    void didSelectItem(platform::CollectionView&, int item) override {
        events.append(QStringLiteral("+%1").arg(item));
    }
    void didDeselectItem(platform::CollectionView&, int item) override {
        events.append(QStringLiteral("-%1").arg(item));
    }

    int count = 5;
    QStringList events;
};

class CollectionGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.registerCell(QStringLiteral("Number"),
                          [] { return new platform::CollectionViewCell(QStringLiteral("Number")); });
        grid.setDataSource(&numbers);
        grid.setItemSize(QSize(80, 100));
        grid.resize(320, 400);
        grid.show();
        grid.reloadData();
    }

    platform::CollectionView grid;
    Numbers numbers;
};

TEST_F(CollectionGridTest, CellsFillRowsAndATapOnACellSelectsIt) {
    ASSERT_EQ(grid.numberOfItems(), 5);
    // Three 80-point cells fit a 320-point row; the fourth starts the next row.
    EXPECT_EQ(grid.cellForItem(3)->y(), grid.cellForItem(0)->y() + 110);
    // The rows are 110 apart: 100 points of item height plus 10 of spacing. Item 3 starts the
    // second row in the first column.
    EXPECT_EQ(grid.cellForItem(3)->x(), grid.cellForItem(0)->x());

    QTest::mouseClick(grid.cellForItem(1), Qt::LeftButton);
    QTest::mouseClick(grid.cellForItem(2), Qt::LeftButton);
    // With single selection, a tap on another item first deselects the old one, so "-1" comes
    // before "+2".
    EXPECT_EQ(numbers.events, (QStringList{"+1", "-1", "+2"}));
    EXPECT_EQ(grid.indexPathsForSelectedItems(), QList<int>{2});
    EXPECT_TRUE(grid.cellForItem(2)->isSelected());
    EXPECT_FALSE(grid.cellForItem(1)->isSelected());
}

TEST_F(CollectionGridTest, MultipleSelectionTogglesAndKeepsTheOrderOfTaps) {
    grid.setAllowsMultipleSelection(true);
    // Under multiple selection the second tap on 3 deselects it. The selected list keeps the order
    // of the taps, giving {0, 4}.
    for (int item : {3, 0, 3, 4}) {
        grid.tapItem(item);
    }
    EXPECT_EQ(numbers.events, (QStringList{"+3", "+0", "-3", "+4"}));
    EXPECT_EQ(grid.indexPathsForSelectedItems(), (QList<int>{0, 4}));

    // A reload asks again, reuses the cells and drops the selection.
    numbers.count = 2;
    grid.reloadData();
    EXPECT_EQ(grid.numberOfItems(), 2);
    EXPECT_TRUE(grid.indexPathsForSelectedItems().isEmpty());
    EXPECT_FALSE(grid.cellForItem(0)->isSelected());
    // Five cells remain after reloading to two items, because the cells from the first load stay
    // as children to be reused rather than being recreated.
    EXPECT_EQ(grid.findChildren<platform::CollectionViewCell*>().size(), 5);
}

} // namespace
