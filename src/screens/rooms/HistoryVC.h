#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoom;

namespace platform {
class TableView;
}

// "History": the rooms the signed-in user hosted or was in, servers and chats in two sections, loaded again
// every time the screen is about to show. A tap brings the user back in: a chat is joined, the user's own
// server is opened again as its host, another user's server is joined as a guest; a room that is offline is
// refused before any request.
class HistoryVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "HistoryVC"

    // Loads the history behind the loading view.
    void refreshView();
    // Opens the user's own server again, as its host.
    void recreateServer(const ChatRoom& room);
    // Joins another user's server as a guest.
    void joinServer(const ChatRoom& room);

    const RecordList<ChatRoom>& chatRooms() const { return chatRooms_; }
    platform::TableView* mTableHistory() const { return mTableHistory_; }
    // The room a row of a section shows.
    std::shared_ptr<ChatRoom> roomAt(const platform::IndexPath& indexPath) const;

    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    QWidget* viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // The rooms of a section, in the order of the history.
    RecordList<ChatRoom> roomsOf(int section) const;
    // Creates (as host) or joins the room's hub with the user named as the keychain knows it, then enters the
    // lobby in hosting or joining mode.
    void enterServer(const ChatRoom& room, bool asHost);

    RecordList<ChatRoom> chatRooms_;
    platform::TableView* mTableHistory_ = nullptr;
};
