#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoomCategory;
class QLabel;

// A row of the category list: the category's title, description and number of rooms.
class RoomCategoryTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "CategoryTVCell"

    RoomCategoryTVCell();

    void setValue(std::shared_ptr<ChatRoomCategory> category);
    std::shared_ptr<ChatRoomCategory> currentCategory() const { return currentCategory_; }

    QLabel* lblTitle() const { return lblTitle_; }
    QLabel* lblDescription() const { return lblDescription_; }
    QLabel* lblRoomCount() const { return lblRoomCount_; }

private:
    std::shared_ptr<ChatRoomCategory> currentCategory_;
    QLabel* lblTitle_;
    QLabel* lblDescription_;
    QLabel* lblRoomCount_;
};
