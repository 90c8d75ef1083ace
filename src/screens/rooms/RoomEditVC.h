#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"

#include <QStringList>
#include <memory>

class BackendError;
class ChatRoom;
class ChatRoomCategory;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform {
class Alert;
}

// The room form by category and number of slots. It creates a room in a category, or shows and edits the
// current room: then it also counts the room's users, leads to their list and lets the host close the room.
// It always sends voice on, public and creative.
class RoomEditVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "RoomEditVC"
    static constexpr int kMinSlots = 2;
    static constexpr int kMaxSlots = 10;
    static constexpr int kCloseRoomAlertTag = 1;

    // The category and the room to show (none to create one); set before the screen is shown.
    void setValue(std::shared_ptr<ChatRoomCategory> category, std::shared_ptr<ChatRoom> room);

    void openCategory(std::shared_ptr<ChatRoomCategory> category);
    void prepareSlots();
    void setSlot(int slot);
    // The save button.
    void newRoom();
    void onBtnSelCategory();
    void onBtnSelSlots();
    void onBtnCloseRoom();
    void onBtnUsersTapped();
    void alertViewClickedButtonAtIndex(const platform::Alert& alert, int buttonIndex);

    std::shared_ptr<ChatRoomCategory> currentCategory() const { return currentCategory_; }
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }
    const RecordList<ChatRoomCategory>& categories() const { return categories_; }
    const QStringList& slotRows() const { return slots_; }
    int currentSlot() const { return currentSlot_; }
    QPushButton* barBtnNewRoom() const { return barBtnNewRoom_; }
    QPushButton* btnSelCategory() const { return btnSelCategory_; }
    QPushButton* btnSelSlots() const { return btnSelSlots_; }
    QPushButton* btnCloseRoom() const { return btnCloseRoom_; }
    QPushButton* btnUsers() const { return btnUsers_; }
    QLabel* lblHost() const { return lblHost_; }
    QLineEdit* txtRoomTopic() const { return txtRoomTopic_; }
    QPlainTextEdit* txtviewRoomDescription() const { return txtviewRoomDescription_; }

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The users list of "showUsers" gets the room's users and the room.
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    void buildForm();
    void showExistingRoom();
    // The top-level categories from the backend, for a form opened before any list of them was: the cache
    // keeps them for the next form.
    void loadCategories();
    void loadUsers();
    void closeRoom();
    void finishSave(const BackendError& error);

    std::shared_ptr<ChatRoomCategory> currentCategory_;
    std::shared_ptr<ChatRoom> currentRoom_;
    RecordList<ChatRoomCategory> categories_;
    QStringList slots_;
    int currentSlot_ = 4;
    QPushButton* barBtnNewRoom_ = nullptr;
    QPushButton* btnSelCategory_ = nullptr;
    QPushButton* btnSelSlots_ = nullptr;
    QPushButton* btnCloseRoom_ = nullptr;
    QPushButton* btnUsers_ = nullptr;
    QLabel* lblHost_ = nullptr;
    QLineEdit* txtRoomTopic_ = nullptr;
    QPlainTextEdit* txtviewRoomDescription_ = nullptr;
};
