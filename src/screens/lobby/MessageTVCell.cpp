#include "screens/lobby/MessageTVCell.h"

#include "model/ChatMessage.h"
#include "model/ChatUser.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/RemoteImageView.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPainter>
#include <QTextDocument>
#include <QUrl>
#include <QtMath>
#include <qdrawutil.h>

const QString MessageTVCell::inMessageIdentifier = QStringLiteral("InMessage");
const QString MessageTVCell::outMessageIdentifier = QStringLiteral("OutMessage");

namespace {

constexpr int kPictureSide = 35;
constexpr int kPictureMargin = 12;
constexpr int kBubbleInset = 58; // from the cell's edge on the sender's side
constexpr int kTop = 12;
// The bubble's tail, on the sender's side, and the room between the bubble's body and its text.
constexpr int kTail = 6;
constexpr int kPadding = 8;
constexpr int kVerticalPadding = 10;
const QColor kPictureBorder(62, 42, 32);
// The bubble artwork is drawn at twice its size; its corners and tail keep their size at any bubble size,
// only the straight parts stretch. Margins of the artwork's own 50 x 40 units: the side with the tail holds
// the tail and a corner, the top holds the tail's height.
constexpr int kArtworkScale = 2;
constexpr QSize kArtworkSize(50, 40);
const QMargins kTailSideMargins(12, 14, 6, 8);

QFont messageFont() {
    return platform::FontStore::font(QStringLiteral("HelveticaNeue"), 12);
}

// The text laid out at a width, breaking inside a word only when the word alone is wider.
void layOut(QTextDocument& document, const QString& text, int width) {
    document.setDefaultFont(messageFont());
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(width);
}

// The message text: a label whose text wraps as layOut does, so a long word stays inside the bubble.
class BubbleText : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        QTextDocument document;
        layOut(document, text(), width());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette();
        context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
        QPainter painter(this);
        document.documentLayout()->draw(&painter, context);
    }
};

// The bubble artwork at a size, its tail on the left for others' messages and on the right for the user's.
QPixmap bubble(const QString& artwork, bool incoming, const QSize& size, qreal pixelRatio) {
    const QPixmap source = platform::ImageStore::image(artwork, kArtworkSize * kArtworkScale);
    const QMargins margins = incoming ? kTailSideMargins
                                      : QMargins(kTailSideMargins.right(), kTailSideMargins.top(),
                                                 kTailSideMargins.left(), kTailSideMargins.bottom());
    QPixmap drawn(size * pixelRatio);
    drawn.setDevicePixelRatio(pixelRatio);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, QRect(QPoint(0, 0), size), margins, source, source.rect(),
                      margins * kArtworkScale);
    return drawn;
}

// The name the lobby shows for a user, as its messages carry it.
QString displayName(const ChatUser& user) {
    return user.alias().isEmpty() ? user.name() : user.alias();
}

} // namespace

MessageTVCell::MessageTVCell(bool incoming)
    : platform::TableViewCell(incoming ? inMessageIdentifier : outMessageIdentifier), incoming_(incoming),
      imgSender_(new platform::RemoteImageView(this)), txtMessage_(new BubbleText(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgSender_->setFixedSize(kPictureSide, kPictureSide);
    imgSender_->setScaledContents(true);
    imgSender_->setCornerRadius(17.5);
    imgSender_->setBorder(1, kPictureBorder);
    if (incoming_) {
        lblSender_ = new platform::ElidedLabel(this);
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
    QTextDocument document;
    layOut(document, text, kTextWidth);
    return {std::min(kTextWidth, qCeil(document.idealWidth())), qCeil(document.size().height())};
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
    // sender who has left the room still shows it. Rows are set again on every draw: only a new address is
    // written.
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
    const int cellWidth = width();
    imgSender_->move(incoming_ ? kPictureMargin : cellWidth - kPictureMargin - kPictureSide, kTop);
    if (lblSender_)
        lblSender_->setGeometry(kBubbleInset + kTail + kPadding, 0, kTextWidth, kTop);
    const int bubbleWidth = kTail + 2 * kPadding + text.width();
    const int bubbleLeft = incoming_ ? kBubbleInset : cellWidth - kBubbleInset - bubbleWidth;
    const QRect textFrame(bubbleLeft + (incoming_ ? kTail : 0) + kPadding, kTop + kVerticalPadding,
                          text.width(), text.height());
    setupBubbleWithType(incoming_, incoming_ ? QStringLiteral("bg_chat_other") : QStringLiteral("bg_chat_me"),
                        textFrame, text_);
}

void MessageTVCell::setupBubbleWithType(bool incoming, const QString& background, const QRect& textFrame,
                                        const QString& text) {
    delete bgChat_;
    // The bubble holds the text with padding all round and the tail on the sender's side.
    const QRect bubbleFrame = textFrame.adjusted(-kPadding - (incoming ? kTail : 0), -kVerticalPadding,
                                                 kPadding + (incoming ? 0 : kTail), kVerticalPadding);
    bgChat_ = new QLabel(this);
    bgChat_->setPixmap(bubble(background, incoming, bubbleFrame.size(), devicePixelRatioF()));
    bgChat_->setGeometry(bubbleFrame);
    bgChat_->setObjectName(background);
    bgChat_->show();
    txtMessage_->clear();
    txtMessage_->setGeometry(textFrame);
    txtMessage_->setText(text);
    txtMessage_->raise();
}
