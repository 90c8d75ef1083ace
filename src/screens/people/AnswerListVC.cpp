#include "screens/people/AnswerListVC.h"

#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "model/ChatUser.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TableView.h"
#include "screens/people/AnswerTVCell.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 70;
const char* const kRowProperty = "row";
} // namespace

AnswerListVC::AnswerListVC(Texts texts) : texts_(std::move(texts)) {}

void AnswerListVC::viewDidLoad() {
    setTitle(texts_.title);
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    table_ = new platform::TableView(this);
    table_->setRowHeight(kRowHeight);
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
            fillAliasesForUsers(loaded.senders, [self, show = std::move(loaded.show)] {
                if (self) {
                    show();
                    self->table_->reloadData();
                }
            });
        },
        // The rows that were there stay, without a word.
        [self](const QString&) {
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
    select_buttonIndex_ = button->property(kRowProperty).toInt();
    QPointer<AnswerListVC> self(this);
    auto* alert = platform::Alert::withButtons(
        title, message, QStringLiteral("No"), {QStringLiteral("Yes")}, tag,
        [self](platform::Alert& shown, int buttonIndex) {
            // The list may have been reloaded meanwhile; a row that is gone gets no answer.
            if (self && buttonIndex == 1 && self->select_buttonIndex_ < self->rowCount()) {
                self->answer(self->select_buttonIndex_, shown.tag() == acceptAlertTag);
            }
        });
    alert->present(this, true);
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
                onAnswered();
            }
        },
        [self](const QString&) {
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
    auto* cell = static_cast<AnswerTVCell*>(table.dequeueReusableCell(texts_.cellIdentifier));
    fillCell(*cell, indexPath.row);
    cell->btnAccept()->setProperty(kRowProperty, indexPath.row);
    cell->btnDecline()->setProperty(kRowProperty, indexPath.row);
    return cell;
}

int AnswerListVC::heightForHeader(platform::TableView&, int) {
    return 1;
}
