/*
 * Checks how a chat row lays out a message and how it remembers senders' pictures. A helper builds
 * bare messages, and each test builds cells straight from them. The first test compares the
 * measured text size and row height with the geometry of the bubble, the text and the picture, for
 * both directions. The second test checks that a sender's picture address is stored under a key
 * made from the name the messages carry. It also checks that the address is reused once no user is
 * passed.
 */
#include "screens/lobby/MessageTVCell.h"

#include "model/ChatMessage.h"
#include "model/ChatUser.h"
#include "platform/UserDefaults.h"
#include "platform/ui/RemoteImageView.h"
#include "support/TemporaryProfile.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Sets only the sender name, the text and the direction; every other field of the message keeps
// ChatMessage's defaults.
std::shared_ptr<ChatMessage> message(const QString& fromName, const QString& text, bool incoming) {
    auto made = std::make_shared<ChatMessage>();
    made->fromName.set(fromName);
    made->message.set(text);
    made->isComingMsg.set(incoming);
    return made;
}

class MessageTVCellTest : public ::testing::Test {
protected:
    // Runs once, before the suite's first test; the picture test below writes to the standard user
    // defaults, which this set-up precedes.
    static void SetUpTestSuite() { testsupport::useTemporaryProfile(); }
};

// The text starts and ends inside the bubble's body (the tail is 6 points on the sender's side) and the
// bubble inside the row, for a short text, one that wraps, and a word longer than the bubble is wide.
TEST_F(MessageTVCellTest, TheTextWrapsInsideItsBubbleAndTheBubbleInsideTheRow) {
    constexpr int kTail = 6;
    const QString sentence =
        QStringLiteral("A text long enough to wrap at the bubble's width more than once, surely");
    const QString word = QString(120, QLatin1Char('w'));
    EXPECT_GT(MessageTVCell::textSize(sentence).height(),
              MessageTVCell::textSize(QStringLiteral("short")).height());
    // A one-word text is lower than the floor, so its row is exactly kMinimumRowHeight and not its
    // text height plus 40.
    EXPECT_EQ(MessageTVCell::rowHeight(QStringLiteral("short")), MessageTVCell::kMinimumRowHeight);

    for (const QString& text : {QStringLiteral("short"), sentence, word}) {
        const QSize size = MessageTVCell::textSize(text);
        EXPECT_LE(size.width(), MessageTVCell::kTextWidth) << text.toStdString();
        // Row height is the text height plus 40, floored at kMinimumRowHeight; for example, a
        // wrapped text 80 high gives 120 when that is above the minimum.
        EXPECT_EQ(MessageTVCell::rowHeight(text),
                  std::max(size.height() + 40, MessageTVCell::kMinimumRowHeight));
        for (const bool incoming : {true, false}) {
            SCOPED_TRACE(text.toStdString() + (incoming ? " in" : " out"));
            MessageTVCell cell(incoming);
            // The row is 320 wide, so 160 below is its middle, which the picture test splits on.
            cell.resize(320, MessageTVCell::rowHeight(text));
            cell.setMessage(message(QStringLiteral("Alice"), text, incoming), nullptr);
            const QRect bubble = cell.bgChat()->geometry();
            // Takes the 6-point tail off the sender's side: from the left edge for incoming
            // bubbles and from the right for outgoing ones, so a bubble from x 50 to 250 incoming
            // has its body from 56.
            const QRect body = bubble.adjusted(incoming ? kTail : 0, 0, incoming ? 0 : -kTail, 0);
            const QRect shown = cell.txtMessage()->geometry();
            EXPECT_TRUE(QRect(0, 0, 320, cell.height()).contains(bubble));
            // The text must stay at least 4 points inside the body on every side.
            EXPECT_TRUE(body.adjusted(4, 4, -4, -4).contains(shown));
            // The label is at least as large as the measured text, so wrapped lines and the
            // 120-letter word are not cut.
            EXPECT_GE(shown.size().width(), size.width());
            EXPECT_GE(shown.size().height(), size.height());
            // Others' bubbles right of their picture on the left, the user's own left of it on the right.
            const QRect picture = cell.imgSender()->geometry();
            EXPECT_TRUE(incoming ? bubble.left() > picture.right() && picture.left() < 160
                                 : bubble.right() < picture.left() && picture.left() > 160);
            EXPECT_EQ(cell.bgChat()->objectName(),
                      incoming ? QStringLiteral("bg_chat_other") : QStringLiteral("bg_chat_me"));
            EXPECT_EQ(cell.txtMessage()->text(), text);
            // Only incoming cells have a sender label; for outgoing cells lblSender is null.
            EXPECT_EQ(cell.lblSender() != nullptr, incoming);

            // A reused cell keeps one bubble.
            cell.setMessage(message(QStringLiteral("Alice"), QStringLiteral("again"), incoming), nullptr);
            // Counts the cell's labels that carry the bubble's object name; a second setMessage
            // must not add another bubble.
            EXPECT_EQ(cell.findChildren<QLabel*>(cell.bgChat()->objectName()).size(), 1);
        }
    }
}

TEST_F(MessageTVCellTest, ASendersLastPictureIsKeptByTheNameMessagesCarry) {
    const QString picture = QStringLiteral("https://127.0.0.1:1/pictures/alice.jpg");
    auto alice = std::make_shared<ChatUser>();
    alice->name.set(QStringLiteral("G_1"));
    alice->alias.set(QStringLiteral("Alice"));
    alice->image_url.set(picture);

    MessageTVCell cell(true);
    cell.setMessage(message(QStringLiteral("Alice"), QStringLiteral("hi"), true), alice);
    EXPECT_EQ(cell.lblSender()->text(), QStringLiteral("Alice"));
    EXPECT_EQ(cell.imgSender()->imageUrl(), QUrl(picture));
    EXPECT_EQ(platform::UserDefaults::standard().string(MessageTVCell::pictureKey(QStringLiteral("Alice"))),
              picture);

    // Once Alice has left the room her messages still show her picture; a stranger's show the placeholder.
    cell.setMessage(message(QStringLiteral("Alice"), QStringLiteral("bye"), true), nullptr);
    EXPECT_EQ(cell.imgSender()->imageUrl(), QUrl(picture));
    MessageTVCell own(false);
    own.setMessage(message(QStringLiteral("Nobody known"), QStringLiteral("hello"), false), nullptr);
    EXPECT_TRUE(own.imgSender()->showsPlaceholder());
    EXPECT_TRUE(own.imgSender()->imageUrl().isEmpty());
}

} // namespace
