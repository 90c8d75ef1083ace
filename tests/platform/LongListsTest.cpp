// Tables and grids of a hundred thousand entries: they make cells for what is on show, hand cells scrolled
// out back for other rows, and a reused cell shows its new row, never the one it showed before.

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr int kEntries = 100000;
constexpr int kRowHeight = 44;

class TextCell : public TableViewCell {
public:
    TextCell() : label(new QLabel(this)) {}
    QLabel* label;
};

// Two sections of half the rows each, under titled headers; counts the cells it has had made.
class ManyRows : public TableViewDataSource {
public:
    int cellsMade = 0;
    QList<IndexPath> selected;

    static QString text(const IndexPath& indexPath) {
        return QStringLiteral("%1:%2").arg(indexPath.section).arg(indexPath.row);
    }
    int numberOfSections(TableView&) override { return 2; }
    int numberOfRows(TableView&, int) override { return kEntries / 2; }
    TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
        auto* cell = static_cast<TextCell*>(table.dequeueReusableCell("Text"));
        cell->label->setText(text(indexPath));
        return cell;
    }
    int heightForHeader(TableView&, int) override { return 30; }
    QString titleForHeader(TableView&, int section) override {
        return QStringLiteral("Section %1").arg(section);
    }
    void didSelectRow(TableView&, const IndexPath& indexPath) override { selected.append(indexPath); }
};

class LongTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.resize(320, 480);
        table.setRowHeight(kRowHeight);
        table.registerCell("Text", [this] {
            ++rows.cellsMade;
            return new TextCell;
        });
        table.setDataSource(&rows);
        table.show();
        table.reloadData();
    }

    // As many rows as the visible area and the rows made ready around it hold, and one cut at each edge.
    int cellsOnScreenAndAFew() const {
        return (table.viewport()->height() + 2 * TableView::kOverscan) / kRowHeight + 2;
    }

    // Each row whose cell is on show, with the text that cell shows; fails on a cell placed off its row.
    QList<std::pair<IndexPath, QString>> rowsOnShow() {
        QList<std::pair<IndexPath, QString>> shown;
        for (int section = 0; section < table.numberOfSections(); ++section) {
            for (int row = 0; row < table.numberOfRows(section); ++row) {
                if (auto* cell = static_cast<TextCell*>(table.cellForRow({section, row}))) {
                    shown.append({{section, row}, cell->label->text()});
                }
            }
        }
        return shown;
    }

    TableView table;
    ManyRows rows;
};

TEST_F(LongTableTest, MakesCellsOnlyForTheRowsOnShowWhileScrollingToTheEnd) {
    EXPECT_EQ(table.numberOfRows(1), kEntries / 2);
    EXPECT_EQ(table.contentHeight(), 2 * 30 + kEntries * kRowHeight);
    EXPECT_LE(rows.cellsMade, cellsOnScreenAndAFew());

    // A page at a time, as the scroll bar moves, to the last row.
    QScrollBar* bar = table.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    EXPECT_LE(rows.cellsMade, cellsOnScreenAndAFew()) << "cells scrolled out are used again";
    EXPECT_LE(table.findChildren<TableViewCell*>().size(), cellsOnScreenAndAFew());
    auto* last = static_cast<TextCell*>(table.cellForRow({1, kEntries / 2 - 1}));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->label->text(), "1:49999");
    EXPECT_EQ(last->geometry().bottom() + 1, table.viewport()->height());
    EXPECT_EQ(table.cellForRow({0, 0}), nullptr) << "the first row is out of sight";

    table.reloadData();
    EXPECT_LE(rows.cellsMade, cellsOnScreenAndAFew()) << "a reload reuses the cells it had";
}

TEST_F(LongTableTest, AReusedCellShowsItsNewRowAndATapSelectsThatRow) {
    // Scrolled part of a row at a time across the end of the first section, and a long way down.
    for (int offset : {0, 7, 60, 2 * kRowHeight + 13, 50000 * kRowHeight - 200, 50000 * kRowHeight + 17,
                       99000 * kRowHeight + 5}) {
        table.setContentOffset(offset, false);
        const auto shown = rowsOnShow();
        ASSERT_FALSE(shown.isEmpty());
        for (const auto& [indexPath, text] : shown) {
            EXPECT_EQ(text, ManyRows::text(indexPath)) << "at offset " << offset;
            const int top = (indexPath.section + 1) * 30 +
                            (indexPath.section * kEntries / 2 + indexPath.row) * kRowHeight;
            EXPECT_EQ(table.cellForRow(indexPath)->y(), top - offset)
                << ManyRows::text(indexPath).toStdString();
        }
    }
    table.setContentOffset(50000 * kRowHeight - 200, false);
    auto* header = qobject_cast<QLabel*>(table.headerForSection(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), "Section 1");

    // A row out of sight is reached as a user reaches it: scrolled to, then tapped.
    const IndexPath far{1, 31234};
    EXPECT_EQ(table.cellForRow(far), nullptr);
    table.scrollToRow(far, false);
    TableViewCell* cell = table.cellForRow(far);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(table.viewport()->rect().contains(cell->geometry()));
    QTest::mouseClick(cell, Qt::LeftButton);
    table.scrollToRow({0, 3}, false);
    QTest::mouseClick(table.cellForRow({0, 3}), Qt::LeftButton);
    EXPECT_EQ(rows.selected, (QList<IndexPath>{far, {0, 3}}));
}

// A grid of numbered cells; counts the cells it has had made.
class ManyItems : public CollectionViewDataSource {
public:
    int cellsMade = 0;

    int numberOfItems(CollectionView&) override { return kEntries; }
    CollectionViewCell* cellForItem(CollectionView& view, int item) override {
        CollectionViewCell* cell = view.dequeueReusableCell(QStringLiteral("Number"));
        cell->setObjectName(QString::number(item));
        return cell;
    }
};

TEST(LongGridTest, MakesCellsOnlyForTheItemsOnShowAndAReusedCellShowsItsNewItem) {
    CollectionView grid;
    ManyItems items;
    grid.registerCell(QStringLiteral("Number"), [&items] {
        ++items.cellsMade;
        return new CollectionViewCell(QStringLiteral("Number"));
    });
    grid.setDataSource(&items);
    grid.setAllowsMultipleSelection(true);
    grid.setItemSize(QSize(80, 100));
    grid.resize(320, 400);
    grid.show();
    grid.reloadData();
    // Three to a row; the rows on show, those made ready around them and one cut at each edge.
    const int cellsOnScreenAndAFew =
        ((grid.viewport()->height() + 2 * CollectionView::kOverscan) / 110 + 2) * 3;
    EXPECT_LE(items.cellsMade, cellsOnScreenAndAFew);
    grid.tapItem(4);

    QScrollBar* bar = grid.verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    EXPECT_LE(items.cellsMade, cellsOnScreenAndAFew);
    ASSERT_NE(grid.cellForItem(kEntries - 1), nullptr);
    EXPECT_EQ(grid.cellForItem(0), nullptr);
    for (int item = 0; item < kEntries; ++item) {
        if (CollectionViewCell* cell = grid.cellForItem(item)) {
            EXPECT_EQ(cell->objectName(), QString::number(item));
            EXPECT_FALSE(cell->isSelected()) << "the selection stays with item 4, not with its old cell";
        }
    }

    // Tapping an item out of sight brings it into sight; item 4 comes back still selected.
    grid.tapItem(7);
    ASSERT_NE(grid.cellForItem(7), nullptr);
    EXPECT_TRUE(grid.cellForItem(7)->isSelected());
    ASSERT_NE(grid.cellForItem(4), nullptr);
    EXPECT_TRUE(grid.cellForItem(4)->isSelected());
    EXPECT_EQ(grid.indexPathsForSelectedItems(), (QList<int>{4, 7}));
}

} // namespace
