/*
 * Runs the screen shared by invitations and friend requests: viewDidLoad builds a table whose
 * cells come from the subclass's makeCell, and refreshView fetches the list through requestList,
 * lets readList parse it, waits for the senders' aliases, and only then swaps the list in and
 * reloads. Each Accept or Decline button carries its current row in a "row" property, and confirm
 * turns that row into a recordKey so that "Yes" still reaches the same record after reloads. Row
 * heights come from a hidden measuring cell laid out at the viewport's width.
 */
#include "screens/people/AnswerListVC.h"

#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "model/ChatUser.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TableView.h"
#include "screens/people/AnswerTVCell.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The floor for every row: heightForRow never returns less, however short the second line is.
constexpr int kRowHeight = 70;
// Written on both buttons in cellForRow and read back in confirm.
const char* const kRowProperty = "row";
} // namespace

AnswerListVC::AnswerListVC(Texts texts) : texts_(std::move(texts)) {}

void AnswerListVC::viewDidLoad() {
    setTitle(texts_.title);
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    table_ = new platform::TableView(this);
    table_->setRowHeight(kRowHeight);
    measuringCell_ = makeCell();
    measuringCell_->setParent(this);
    measuringCell_->hide();
    // With the status label hidden, only the buttons take space in the right column, as
    // showButtons leaves a live row, so measured heights match shown rows.
    measuringCell_->lblStatus()->hide();
    // Buttons are connected once per cell. Because each lambda passes the button itself, the row
    // is read from its property at click time, which stays right as reused cells move between
    // rows.
    table_->registerCell(texts_.cellIdentifier, [this] {
        AnswerTVCell* cell = makeCell();
        QPushButton* accept = cell->btnAccept();
        QPushButton* decline = cell->btnDecline();
        connect(accept, &QPushButton::clicked, this, [this, accept] { acceptButtonClicked(accept); });
        connect(decline, &QPushButton::clicked, this, [this, decline] { declineButtonClicked(decline); });
        return cell;
    });
    table_->setDataSource(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
}

void AnswerListVC::refreshView() {
    // Without a signed-in user, no request is sent and the shown rows are left as they are.
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(this, QStringLiteral("Error"), texts_.notSignedIn, QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    QPointer<AnswerListVC> self(this);
    requestList(
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            // The rows wait for the senders' aliases, so the table is drawn once per load; until then the
            // rows and the answers to them keep to the list on show.
            LoadedList loaded = self->readList(data);
            // show is moved into the callback, so the new list replaces the old one only after the
            // aliases are filled. reloadData runs after show, so the table reads the new rowCount.
            fillAliasesForUsers(loaded.senders, [self, show = std::move(loaded.show)] {
                if (self) {
                    show();
                    self->table_->reloadData();
                }
            });
        },
        // The rows that were there stay, without a word.
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}

void AnswerListVC::acceptButtonClicked(QPushButton* button) {
    confirm(button, acceptAlertTag, texts_.acceptTitle, texts_.acceptMessage);
}

void AnswerListVC::declineButtonClicked(QPushButton* button) {
    confirm(button, declineAlertTag, texts_.declineTitle, texts_.declineMessage);
}

void AnswerListVC::confirm(QPushButton* button, int tag, const QString& title, const QString& message) {
    // A button whose property was never set reads as row 0. The range check drops a row the list
    // no longer has.
    select_buttonIndex_ = button->property(kRowProperty).toInt();
    if (select_buttonIndex_ < 0 || select_buttonIndex_ >= rowCount()) {
        return;
    }
    // The list may be reloaded while the alert is open, and another record may then sit at the row: "Yes"
    // answers the record the alert was opened for, wherever it is listed by then, or nothing once it is gone.
    const QJsonValue record = recordKey(select_buttonIndex_);
    QPointer<AnswerListVC> self(this);
    auto* alert = platform::Alert::withButtons(title, message, QStringLiteral("No"), {QStringLiteral("Yes")},
                                               tag, [self, record](platform::Alert& shown, int buttonIndex) {
                                                   // Any button index other than 1 does nothing.
                                                   if (!self || buttonIndex != 1) {
                                                       return;
                                                   }
                                                   if (const int row = self->rowOfRecord(record); row >= 0) {
                                                       // The alert's tag decides the answer: acceptAlertTag
                                                       // accepts, and any other tag declines.
                                                       self->answer(row, shown.tag() == acceptAlertTag);
                                                   }
                                               });
    alert->present(this, true);
}

// A linear scan that returns the first row whose key matches, so with duplicate keys the earliest
// row wins.
int AnswerListVC::rowOfRecord(const QJsonValue& record) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (recordKey(row) == record) {
            return row;
        }
    }
    return -1;
}

void AnswerListVC::sendAnswer(
    const std::function<void(ChatAPIHandler::SuccessCB, ChatAPIHandler::ErrorCB)>& request,
    std::function<void()> onAnswered) {
    showLoadingView(this);
    QPointer<AnswerListVC> self(this);
    request(
        [self, onAnswered = std::move(onAnswered)](const QJsonValue&) {
            if (self) {
                removeLoadingView(self);
                // onAnswered runs only while the screen still exists, after the loading view is
                // gone.
                onAnswered();
            }
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}

int AnswerListVC::numberOfRows(platform::TableView&, int) {
    return rowCount();
}

platform::TableViewCell* AnswerListVC::cellForRow(platform::TableView& table,
                                                  const platform::IndexPath& indexPath) {
    // The cast holds because the only cell registered under this identifier is built by makeCell.
    auto* cell = static_cast<AnswerTVCell*>(table.dequeueReusableCell(texts_.cellIdentifier));
    fillCell(*cell, indexPath.row);
    // Reset on every reuse, so a recycled button never keeps the row it had before.
    cell->btnAccept()->setProperty(kRowProperty, indexPath.row);
    cell->btnDecline()->setProperty(kRowProperty, indexPath.row);
    return cell;
}

int AnswerListVC::heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
    // For example, with a table row height of 70, a measured 58 gives 70 and a measured 92 gives
    // 92.
    return std::max(table.rowHeight(),
                    measuringCell_->heightFor(table.viewport()->width(), secondLine(indexPath.row)));
}

void AnswerListVC::resizeEvent(QResizeEvent* event) {
    platform::Screen::resizeEvent(event);
    // Only a change of width can change the wrapped heights, and an empty list has nothing to
    // re-lay out.
    if (table_ && event->oldSize().width() != event->size().width() && rowCount() > 0)
        table_->reloadData();
}

int AnswerListVC::heightForHeader(platform::TableView&, int) {
    return 1;
}
