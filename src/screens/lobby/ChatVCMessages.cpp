// The lobby screen's messages and controls: permissions, microphone, sending, receiving and the table.

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "lobby/ChatController.h"
#include "model/ChatMessage.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/ChatVC.h"
#include "screens/lobby/MessageTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace {

// Text and voice are allowed at this level.
constexpr qint64 kAllowed = 2;

} // namespace

// A total ban is checked first: it shows an alert, leaves with banned set and skips the controls.
// Otherwise the microphone needs the room's voice switch on and a voice level of exactly kAllowed,
// and text needs a text level of exactly kAllowed. For example, voice_perm 1 disables the
// microphone, turns it off and tells the lobby controller that voice is off.
void ChatVC::updateControllersForPermission() {
    const std::shared_ptr<ChatUser> me = user();
    const std::shared_ptr<ChatRoom> current = room();
    const std::shared_ptr<ChatUserPermission> permission =
        me ? CacheController::getInstance().getPermission(me->permission()) : nullptr;
    if (permission && permission->isTotalBan()) {
        showAlert(this, QStringLiteral("Permission"),
                  QStringLiteral("You are not allowed any more in this chat room."), QStringLiteral("OK"));
        leaveRoom(true);
        return;
    }
    // An unknown level allows nothing.
    const bool voiceAllowed = permission && permission->voice_perm().toInt() == kAllowed;
    const bool textAllowed = permission && permission->text_perm().toInt() == kAllowed;
    btnMic_->setEnabled(current && current->voice_enabled().toBool() && voiceAllowed);
    // A disabled button cannot be used to turn the microphone off, so its state is cleared here
    // instead of being left on.
    if (!btnMic_->isEnabled())
        bMicEnabled_ = false;
    updateMicIcon();
    ChatController::getInstance().setVoiceEnabled(bMicEnabled_);
    txtMessageToSend_->setEnabled(textAllowed);
    btnSend_->setEnabled(textAllowed);
}

void ChatVC::onBtnMic() {
    bMicEnabled_ = !bMicEnabled_;
    updateMicIcon();
    // The microphone toggle also activates or deactivates the game comms handler, besides telling
    // the lobby controller.
    if (bMicEnabled_)
        MCPECommsHandler::sharedInstance().activate();
    else
        MCPECommsHandler::sharedInstance().deactivate();
    ChatController::getInstance().setVoiceEnabled(bMicEnabled_);
}

void ChatVC::updateMicIcon() {
    const QString name =
        bMicEnabled_ ? QStringLiteral("icon_voice_on.png") : QStringLiteral("icon_voice_off.png");
    btnMic_->setIcon(platform::ImageStore::image(name, btnMic_->iconSize()));
    // The icon's file name is stored beside the icon as the "imageName" property.
    btnMic_->setProperty("imageName", name);
}

void ChatVC::onBtnSend() {
    ChatController& lobby = ChatController::getInstance();
    // The connection is checked before the text is read, so while offline nothing is added and the
    // typed text stays in the field.
    if (!lobby.isConnected()) {
        showAlert(this, QStringLiteral("Connection"),
                  QStringLiteral("Please try again a few seconds later. Still trying to connect to server."),
                  QStringLiteral("OK"));
        return;
    }
    const QString text = txtMessageToSend_->text();
    if (text.isEmpty())
        return;
    // The controller returns the sent message, which is drawn at once instead of waiting for the
    // redraw timer.
    appendMessage(lobby.sendMessage(text));
    redrawMessages();
    txtMessageToSend_->setText(QString());
}

void ChatVC::messageScrollToBottom() {
    tvMessages_->scrollToBottom(true);
}

void ChatVC::onReceivedMessage(const std::shared_ptr<ChatMessage>& message, const QString& fromID) {
    const ModelValue type = message->messageType();
    // An empty type is treated as 0 instead of being converted. Every message, of any type, is
    // still appended below. Leave removes the sender's session before the refresh, and Close
    // leaves only when the user taps OK.
    switch (type.isEmpty() ? 0 : type.toInt()) {
    case ChatController::Join:
        // A join the room just loaded has let in needs no second look at the room.
        if (!admittingJoins_)
            refreshSessions();
        break;
    case ChatController::PermissionChanged:
        refreshSessions();
        break;
    case ChatController::Leave:
        ChatController::getInstance().removeSessionID(fromID);
        refreshSessions();
        break;
    case ChatController::Kick:
        leaveRoom(false);
        refreshSessions();
        break;
    case ChatController::Close: {
        auto* alert =
            new platform::Alert(QStringLiteral("SERVER"), QStringLiteral("Host has left the lobby"));
        QPointer<ChatVC> self(this);
        alert->addAction({QStringLiteral("OK"), platform::AlertAction::Style::Default, [self] {
                              if (!self)
                                  return;
                              self->leaveRoom(false);
                              self->refreshSessions();
                          }});
        alert->present(this, true);
        break;
    }
    default:
        break;
    }
    appendMessage(message);
    // A burst of messages is drawn once.
    if (!redrawTimer_.isActive())
        redrawTimer_.start();
}

void ChatVC::appendMessage(const std::shared_ptr<ChatMessage>& message) {
    // The oldest messages are trimmed from the front. For example, a 501st message removes the
    // first one and leaves 500.
    messages_.append(message);
    if (messages_.size() > kMaxMessagesShown)
        messages_.remove(0, messages_.size() - kMaxMessagesShown);
}

void ChatVC::redrawMessages() {
    // Stopping the timer first keeps a pending timed draw from repeating this one.
    redrawTimer_.stop();
    QElapsedTimer drawing;
    drawing.start();
    reloadMessageRows();
    messageScrollToBottom();
    // A table that takes long to draw is drawn less often, so that the lobby keeps answering between draws.
    redrawTimer_.setInterval(std::max<int>(kRedrawMillis, static_cast<int>(drawing.elapsed())));
}

void ChatVC::reloadMessageRows() {
    // The rows read this copy, so their indices stay valid while messages_ grows and is trimmed
    // until the next reload.
    shownMessages_ = messages_;
    tvMessages_->reloadData();
}

int ChatVC::numberOfRows(platform::TableView&, int) {
    return static_cast<int>(shownMessages_.size());
}

// The cell kind follows the message's direction. A reused cell of that kind is taken if the table
// has one, otherwise a new cell is made. The sender is looked up by session and may be null.
platform::TableViewCell* ChatVC::cellForRow(platform::TableView& table,
                                            const platform::IndexPath& indexPath) {
    const std::shared_ptr<ChatMessage>& message = shownMessages_.at(indexPath.row);
    const bool incoming = message->isComingMsg();
    auto* cell = static_cast<MessageTVCell*>(table.dequeueReusableCell(
        incoming ? MessageTVCell::inMessageIdentifier : MessageTVCell::outMessageIdentifier));
    if (!cell)
        cell = new MessageTVCell(incoming);
    cell->setMessage(message, getUserFromSessionId(message->fromId()));
    return cell;
}

int ChatVC::heightForRow(platform::TableView&, const platform::IndexPath& indexPath) {
    // A row's height depends only on the message text.
    return MessageTVCell::rowHeight(shownMessages_.at(indexPath.row)->message());
}

int ChatVC::heightForHeader(platform::TableView&, int) {
    return 0;
}
