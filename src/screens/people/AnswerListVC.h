#pragma once

#include "backend/ChatAPIHandler.h"
#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

#include <QJsonValue>
#include <functional>

class AnswerTVCell;
class ChatUser;
class QPushButton;

namespace platform {
class TableView;
}

// What the invitations and the friend requests share: a table of things other users sent, loaded behind the
// loading view once the senders' Game Center aliases are known, and an Accept and a Decline button on every
// row that ask "Yes" or "No" before the answer goes to the backend.
class AnswerListVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    // The tags of the two confirmation alerts.
    static constexpr int acceptAlertTag = 1;
    static constexpr int declineAlertTag = 2;

    struct Texts {
        QString title;
        QString cellIdentifier;
        QString notSignedIn;
        QString acceptTitle;
        QString acceptMessage;
        QString declineTitle;
        QString declineMessage;
    };

    // Loads the list; without a signed-in user it says so and asks nothing.
    void refreshView();
    // The row is the button's tag.
    void acceptButtonClicked(QPushButton* button);
    void declineButtonClicked(QPushButton* button);

    qint32 select_buttonIndex() const { return select_buttonIndex_; }
    platform::TableView* table() const { return table_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;

protected:
    explicit AnswerListVC(Texts texts);

    void viewDidLoad() override;
    // Rows are as tall as their second line needs at the list's width: a new width lays them out again.
    void resizeEvent(QResizeEvent* event) override;

    virtual void requestList(ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) = 0;
    // A reply read, not yet shown: the senders whose aliases are to be filled, in list order, and what puts
    // the reply's list in place of the shown one.
    struct LoadedList {
        RecordList<ChatUser> senders;
        std::function<void()> show;
    };
    virtual LoadedList readList(const QJsonValue& data) = 0;
    virtual int rowCount() const = 0;
    // What names the row's record to the backend; an answer goes to the listed record of that key.
    virtual QJsonValue recordKey(int row) const = 0;
    virtual AnswerTVCell* makeCell() const = 0;
    virtual void fillCell(AnswerTVCell& cell, int row) const = 0;
    // The row's second line, as its cell shows it.
    virtual QString secondLine(int row) const = 0;
    // The user said "Yes" to the accept or the decline alert of the row.
    virtual void answer(int row, bool accept) = 0;

    // Runs an answer request behind the loading view; on success the loading view goes, then onAnswered.
    // A failure only removes the loading view.
    void sendAnswer(const std::function<void(ChatAPIHandler::SuccessCB, ChatAPIHandler::ErrorCB)>& request,
                    std::function<void()> onAnswered);

private:
    void confirm(QPushButton* button, int tag, const QString& title, const QString& message);
    // The row that lists the record of that key now, or -1.
    int rowOfRecord(const QJsonValue& record) const;

    Texts texts_;
    qint32 select_buttonIndex_ = 0;
    platform::TableView* table_ = nullptr;
    // A cell never shown, in which rows are measured.
    AnswerTVCell* measuringCell_ = nullptr;
};
