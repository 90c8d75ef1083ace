#pragma once

#include "platform/ui/TableViewCell.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>

class ChatMessage;
class ChatUser;
#include <QLabel>

namespace platform {
class RemoteImageView;
}

// One line of the lobby: the sender's round picture beside a speech bubble with the text. Messages from
// others ("InMessage") sit on the left under the sender's name; the user's own ("OutMessage") on the right.
// The bubble is as wide as the text needs, up to kTextWidth; a word longer than that breaks inside it.
class MessageTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString inMessageIdentifier;  // "InMessage"
    static const QString outMessageIdentifier; // "OutMessage"
    // Where the text wraps, and the shortest row.
    static constexpr int kTextWidth = 200;
    static constexpr int kMinimumRowHeight = 70;

    explicit MessageTVCell(bool incoming);

    // The size of the text in the message font, wrapped at kTextWidth (inside a word only when the word alone
    // is wider).
    static QSize textSize(const QString& text);
    // The row height a message of that text needs.
    static int rowHeight(const QString& text);

    // Shows the message; user is the room's user who sent it, or null when the sender is not (any more) in
    // the room.
    void setMessage(const std::shared_ptr<ChatMessage>& message, const std::shared_ptr<ChatUser>& user);
    // Puts the text at its frame and a new bubble around it.
    void setupBubbleWithType(bool incoming, const QString& background, const QRect& textFrame,
                             const QString& text);

    bool isIncoming() const { return incoming_; }
    platform::RemoteImageView* imgSender() const { return imgSender_; }
    // Null in the "OutMessage" prototype.
    QLabel* lblSender() const { return lblSender_; }
    QLabel* txtMessage() const { return txtMessage_; }
    QLabel* bgChat() const { return bgChat_; }

    // The standard defaults key under which the last known picture address of a lobby user is kept, by the
    // user's display name.
    static QString pictureKey(const QString& displayName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutBubble();

    const bool incoming_;
    platform::RemoteImageView* imgSender_;
    QLabel* lblSender_ = nullptr;
    QLabel* txtMessage_;
    QPointer<QLabel> bgChat_;
    QString text_;
};
