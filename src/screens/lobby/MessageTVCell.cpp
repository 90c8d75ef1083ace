#include "screens/lobby/MessageTVCell.h"

#include "model/ChatMessage.h"
#include "model/ChatUser.h"
#include "platform/UserDefaults.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/RemoteImageView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QUrl>

const QString MessageTVCell::inMessageIdentifier = QStringLiteral("InMessage");
const QString MessageTVCell::outMessageIdentifier = QStringLiteral("OutMessage");

namespace {

constexpr int kPictureSide = 35;
constexpr int kPictureMargin = 12;
constexpr int kBubbleInset = 58; // from the cell's edge on the sender's side
constexpr int kTop = 12;
const QColor kPictureBorder(62, 42, 32);

QFont messageFont() {
    return platform::FontStore::font(QStringLiteral("HelveticaNeue"), 12);
}

// The name the lobby shows for a user, as its messages carry it.
QString displayName(const ChatUser& user) {
    return user.alias().isEmpty() ? user.name() : user.alias();
}

} // namespace

MessageTVCell::MessageTVCell(bool incoming)
    : platform::TableViewCell(incoming ? inMessageIdentifier : outMessageIdentifier), incoming_(incoming),
      imgSender_(new platform::RemoteImageView(this)), txtMessage_(new QLabel(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgSender_->setFixedSize(kPictureSide, kPictureSide);
    imgSender_->setScaledContents(true);
    imgSender_->setCornerRadius(17.5);
    imgSender_->setBorder(1, kPictureBorder);
    if (incoming_) {
        lblSender_ = new QLabel(this);
        lblSender_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 10));
        lblSender_->setStyleSheet(QStringLiteral("color: rgb(62, 42, 32);"));
    }
    txtMessage_->setFont(messageFont());
    txtMessage_->setWordWrap(true);
    txtMessage_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    txtMessage_->setTextFormat(Qt::PlainText);
    txtMessage_->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
}

QSize MessageTVCell::textSize(const QString& text) {
    return QFontMetrics(messageFont())
        .boundingRect(QRect(0, 0, kTextWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, text)
        .size();
}

int MessageTVCell::rowHeight(const QString& text) {
    return std::max(textSize(text).height() + 40, kMinimumRowHeight);
}

QString MessageTVCell::pictureKey(const QString& displayName) {
    return QStringLiteral("LobbyPictures/") + displayName;
}

void MessageTVCell::setMessage(const std::shared_ptr<ChatMessage>& message,
                               const std::shared_ptr<ChatUser>& user) {
    const QString placeholder =
        incoming_ ? QStringLiteral("icon_user.jpeg") : QStringLiteral("icon_user_me.jpg");
    if (incoming_)
        lblSender_->setText(message->fromName());

    // The last known picture of a sender is kept by display name, the name a message carries, so that a
    // sender who has left the room still shows it.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    QString pictureUrl;
    if (user && !user->image_url().isEmpty()) {
        pictureUrl = user->image_url();
        defaults.setValue(pictureKey(displayName(*user)), pictureUrl);
    } else if (!message->fromName().isEmpty()) {
        pictureUrl = defaults.string(pictureKey(message->fromName()));
    }
    imgSender_->setImageUrl(QUrl(pictureUrl), placeholder);

    text_ = message->message();
    layoutBubble();
}

void MessageTVCell::resizeEvent(QResizeEvent* event) {
    platform::TableViewCell::resizeEvent(event);
    layoutBubble();
}

void MessageTVCell::layoutBubble() {
    const QSize text = textSize(text_);
    const int w = text.width();
    const int h = text.height();
    const int cellWidth = width();
    imgSender_->move(incoming_ ? kPictureMargin : cellWidth - kPictureMargin - kPictureSide, kTop);
    if (lblSender_)
        lblSender_->setGeometry(kBubbleInset + 6, 0, kTextWidth, kTop);
    const QRect textFrame(incoming_ ? kBubbleInset + 6 : cellWidth - w - kBubbleInset - 18, kTop, w + 12,
                          h + 20);
    setupBubbleWithType(incoming_, incoming_ ? QStringLiteral("bg_chat_other") : QStringLiteral("bg_chat_me"),
                        textFrame, text_);
}

void MessageTVCell::setupBubbleWithType(bool incoming, const QString& background, const QRect& textFrame,
                                        const QString& text) {
    delete bgChat_;
    const int w = textFrame.width() - 12;
    const QRect bubbleFrame(incoming ? kBubbleInset : width() - w - kBubbleInset - 25, textFrame.y(), w + 25,
                            textFrame.height());
    bgChat_ = new QLabel(this);
    bgChat_->setScaledContents(true);
    bgChat_->setPixmap(platform::ImageStore::image(background));
    bgChat_->setGeometry(bubbleFrame);
    bgChat_->setObjectName(background);
    bgChat_->show();
    txtMessage_->clear();
    txtMessage_->setGeometry(textFrame);
    txtMessage_->setText(text);
    txtMessage_->raise();
}
