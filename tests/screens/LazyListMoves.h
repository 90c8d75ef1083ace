#pragma once

#include "platform/ui/CollectionView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

// What makes a lazy table or grid ask its screen for rows it has not shown yet: a scroll, a resize and the
// refresh strip. The screens' tests make these moves between a reply and its redraw; a screen that answers
// past the list its table last loaded stops there (the screens are built with Qt's assertions on).
namespace lazylist {

// A successful list reply of that many records. Each record carries the fields of every kind a list screen
// reads (rooms, users, friends, invitations, categories), so that one reply serves them all.
inline std::string listReply(int count) {
    nlohmann::json records = nlohmann::json::array();
    for (int id = 1; id <= count; ++id) {
        const std::string number = std::to_string(id);
        const nlohmann::json user = {{"id", id}, {"name", "G_" + number}, {"online", 1}};
        records.push_back({{"id", id},
                           {"topic", "Room " + number},
                           {"description", "Kind " + number},
                           {"category_id", 3},
                           {"status", 1},
                           {"name", "G_" + number},
                           {"host", user},
                           {"info", user},
                           {"user_from", user},
                           {"chat_room", {{"id", id}, {"topic", "Room " + number}, {"category_id", 3}}}});
    }
    return nlohmann::json{{"success", true}, {"data", records}}.dump();
}

inline const std::string kFailedReply = R"({"success": false, "data": null, "error": "Backend down"})";

// The rows (or tiles) the list counted at its last reload.
inline int rowsListed(QAbstractScrollArea* list) {
    if (auto* grid = qobject_cast<platform::CollectionView*>(list)) {
        return grid->numberOfItems();
    }
    auto* table = static_cast<platform::TableView*>(list);
    int rows = 0;
    for (int section = 0; section < table->numberOfSections(); ++section) {
        rows += table->numberOfRows(section);
    }
    return rows;
}

// Scrolls to the end, brings every row into sight by a resize and opens or closes the refresh strip, then
// puts the list back as it was.
inline void jostle(QAbstractScrollArea* list) {
    constexpr int kTallerThanAnyList = 20000;
    QScrollBar* bar = list->verticalScrollBar();
    const int offset = bar->value();
    const QSize size = list->size();
    bar->setValue(bar->maximum());
    list->resize(size.width(), kTallerThanAnyList);
    list->resize(size);
    bar->setValue(offset);
    auto* table = qobject_cast<platform::TableView*>(list);
    if (platform::RefreshControl* strip = table ? table->refreshControl() : nullptr) {
        if (strip->isRefreshing()) {
            strip->endRefreshing();
            strip->beginRefreshing();
        } else {
            strip->beginRefreshing();
            strip->endRefreshing();
        }
    }
}

// A wheel turn up at the top of the table, which pulls its refresh strip down as a user does. Each call is
// a turn of its own, a while after the one before.
inline void pullDown(platform::TableView* table) {
    static quint64 turnedAt = 0;
    turnedAt += 10 * platform::RefreshControl::kWheelTurnGapMs;
    table->setContentOffset(0, false);
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheel.setTimestamp(turnedAt);
    QCoreApplication::sendEvent(table->viewport(), &wheel);
}

// With the refresh strip on show, makes the table just short enough that the row below the last one in sight
// comes into sight when the strip closes.
inline void sizeForStripClose(platform::TableView* table) {
    int nextRowTop = 0;
    for (QWidget* shown : table->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (shown->isVisible() && shown != table->refreshControl() && shown != table->tableHeaderView()) {
            nextRowTop = std::max(nextRowTop, shown->geometry().bottom() + 1);
        }
    }
    table->resize(table->width(),
                  nextRowTop - platform::TableView::kOverscan - platform::RefreshControl::kHeight / 2);
}

} // namespace lazylist
