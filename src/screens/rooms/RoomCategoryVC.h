#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoomCategory;

namespace platform {
class TableView;
}

// The room categories with their descriptions and room counts; a tap opens the rooms of the category. The
// list is loaded each time the screen is shown and becomes the cached category list.
class RoomCategoryVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "RoomCategoryVC"

    // Loads the categories below the category (the top level for none).
    void openCategory(std::shared_ptr<ChatRoomCategory> category);

    const RecordList<ChatRoomCategory>& categories() const { return categories_; }
    std::shared_ptr<ChatRoomCategory> currentCategory() const { return currentCategory_; }
    platform::TableView* tvCategories() const { return tvCategories_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    RecordList<ChatRoomCategory> categories_;
    std::shared_ptr<ChatRoomCategory> currentCategory_;
    std::shared_ptr<ChatRoomCategory> currentSelCategory_;
    platform::TableView* tvCategories_ = nullptr;
};
