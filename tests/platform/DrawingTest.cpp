// What the window's backing store holds after a change must be what a fresh rendering of the window gives:
// a region nobody repaints keeps the pixels of what was there before (a popped screen, a row of the last
// load).

#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A cell with one large-font label, so a stale row leaves enough ink to show up in a pixel
// comparison.
class TextCell : public TableViewCell {
public:
    explicit TextCell(const QString& reuseIdentifier)
        : TableViewCell(reuseIdentifier), label(new QLabel(this)) {
        label->setGeometry(10, 10, 280, 40);
        label->setFont(QFont(label->font().family(), 24));
    }
    QLabel* label;
};

class Texts : public TableViewDataSource {
public:
    QStringList rows;
    // All rows come from one list, whatever section is asked for.
    int numberOfRows(TableView&, int) override { return int(rows.size()); }
    TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
        // The cast holds because TableScreen registers only TextCell under "Text".
        auto* cell = static_cast<TextCell*>(table.dequeueReusableCell("Text"));
        cell->label->setText(rows[indexPath.row]);
        return cell;
    }
};

// A screen that is one table of texts.
class TableScreen : public Screen {
public:
    explicit TableScreen(QStringList rows) {
        // The rows are set before reloadData, so the first load already shows them.
        texts.rows = std::move(rows);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(table);
        table->registerCell("Text", [] { return new TextCell("Text"); });
        table->setDataSource(&texts);
        table->reloadData();
    }
    Texts texts;
    TableView* table = new TableView;
};

class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // What the window shows now, from its backing store.
    QImage shown() {
        // Lets pending paints run and gives the screen a short margin to catch up before the grab.
        QApplication::processEvents();
        QTest::qWait(20);
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // A fresh render of the widget tree, independent of the backing store, serves as the reference
    // image.
    QImage rendered() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    void expectNoStaleDrawing(const char* step) {
        const QImage now = shown();
        const QImage fresh = rendered();
        EXPECT_TRUE(now == fresh) << step;
        if (now != fresh) {
            // On a mismatch the screen capture is saved in the temp folder, named after the step,
            // for inspection.
            now.save(QStringLiteral("%1/stale-%2.png").arg(QDir::tempPath(), step));
        }
    }

    MainWindow window;
};

TEST_F(DrawingTest, WhatIsPoppedOrReloadedAwayLeavesNothingBehind) {
    auto* below = new TableScreen({"One"});
    auto* navigation = new NavigationController(below);
    window.setRootScreen(navigation);
    // Called only to let each change paint before the next one starts.
    shown();

    auto* pushed = new TableScreen({"Pushed", "Rows", "Everywhere", "Down", "The", "Screen"});
    navigation->pushScreen(pushed, true);
    shown();
    navigation->popScreen(true);
    expectNoStaleDrawing("popped");

    // A reload to three rows and then to one, so the old second and third rows must not remain on
    // screen.
    below->texts.rows = {"First", "Second", "Third"};
    below->table->reloadData();
    shown();
    below->texts.rows = {"Other"};
    below->table->reloadData();
    expectNoStaleDrawing("reloaded");
}

TEST_F(DrawingTest, TheLoadingViewShowsItsWholeTextOverWhatIsBehind) {
    auto* screen = new Screen;
    screen->setAutoFillBackground(true);
    QPalette red = screen->palette();
    red.setColor(QPalette::Window, Qt::red);
    screen->setPalette(red);
    window.setRootScreen(screen);
    for (const QString& text :
         {QStringLiteral("Connecting to service..."),
          QStringLiteral("A text far longer than one line of a phone-sized window could ever hold")}) {
        SCOPED_TRACE(text.toStdString());
        ProgressOverlay* overlay = ProgressOverlay::showOver(screen, text, true);
        const QImage image = shown();
        auto* label = overlay->findChild<QLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        // The label must be at least as tall as its wrapped text needs at its width, or the longer
        // text would be cut off.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << "the text is cut off at the bottom";
        auto* box = overlay->findChild<QFrame*>("progressBox");
        ASSERT_NE(box, nullptr);
        const QRect area(box->mapTo(&window, QPoint(0, 0)), box->size());
        EXPECT_TRUE(window.rect().contains(area)) << "the box stays inside the window";
        // Nothing of the red screen behind comes through the box.
        const QRgb pixel = image.pixel(area.center().x(), area.top() + 4);
        // The screen behind is pure red. A pixel inside the box near its top with equal red and
        // green shows that no red comes through.
        EXPECT_EQ(qRed(pixel), qGreen(pixel)) << "red shows through the box";
        // Hidden without animation, so the next text starts over an uncovered screen.
        ProgressOverlay::hideNewest(screen, false);
    }
}

} // namespace
