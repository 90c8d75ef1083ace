// Texts that users write (names, aliases, topics, descriptions) in the rows, tiles and screens that show them
// in a fixed width: a text longer than its place ends in "…" inside it, on one line or after the lines its
// place holds, whether it is many words or one long word.

#include "ScreensFixture.h"
#include "model/ChatMessage.h"
#include "model/ChatRoom.h"
#include "model/ChatRoomCategory.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/TableView.h"
#include "screens/account/MyProfileVC.h"
#include "screens/common/ChatTVCell.h"
#include "screens/common/FriendCell.h"
#include "screens/friends/FriendsChatTVCell.h"
#include "screens/friends/FriendsSectionTVCell.h"
#include "screens/friends/PeopleTable.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/lobby/MessageTVCell.h"
#include "screens/people/FriendTVCell.h"
#include "screens/people/InvitationTVCell.h"
#include "screens/people/UserTVCell.h"
#include "screens/rooms/RoomCategoryTVCell.h"
#include "screens/rooms/RoomTVCell.h"
#include "screens/servers/HostedTVCell.h"
#include "screens/servers/MyRoomTVCell.h"
#include "screens/servers/ServerTVCell.h"
#include "support/TemporaryProfile.h"

#include <QJsonObject>
#include <QLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The single character U+2026, not three dots; every check compares the last character against it.
const QChar kEllipsis(0x2026);

// Many words, and one word longer than any row is wide.
const QString kSentence = QStringLiteral("Bring stone wood and a pickaxe as we build a castle with towers on "
                                         "every hill of the world and a moat around it");
// No spaces, so wrapping cannot break it and elision must cut inside the word.
const QString kLongWord =
    QStringLiteral("Supercalifragilisticexpialidociouscastlebuildersofthenorthernhills");

QJsonObject userJson(const QString& text) {
    // Name and alias carry the same text, so whichever one a cell shows contains the marker.
    return {{"id", 7}, {"name", text}, {"alias", text}, {"status", 0}};
}

std::shared_ptr<ChatRoom> roomWith(const QString& text) {
    // Every text field, including the host's and the server's, carries the text, so any label a
    // room cell fills matches.
    return JsonMapper::recordFromJson<ChatRoom>(
        QJsonObject{{"id", 5},
                    {"topic", text},
                    {"desc", text},
                    {"slots", 4},
                    {"slots_filled", 1},
                    {"category_id", 3},
                    {"fc_status", "hosted"},
                    {"fc_user", text},
                    {"host", userJson(text)},
                    {"pm_server", QJsonObject{{"id", 8}, {"server_name", text}, {"desc", text}}}});
}

std::shared_ptr<ChatUser> userWith(const QString& text) {
    return JsonMapper::recordFromJson<ChatUser>(userJson(text));
}

std::shared_ptr<ChatUserFriend> friendWith(const QString& text) {
    return JsonMapper::recordFromJson<ChatUserFriend>(QJsonObject{{"name", text}, {"info", userJson(text)}});
}

// Every label of the widget that shows the text (or a sentence around it) is an ElidedLabel that ends in
// "…", whose lines fit its width and which lies inside the widget.
void expectEveryCopyEndsInAnEllipsisInside(QWidget* top, const QString& text) {
    // Elision keeps the start of the text, and the first 12 characters of both texts differ
    // ("Bring stone " and "Supercalifra"), so a label's full text is found by this prefix even
    // inside a longer sentence.
    const QString marker = text.left(12);
    int copies = 0;
    for (QLabel* label : top->findChildren<QLabel*>()) {
        // Labels hidden in this widget are skipped, so a cell's unused copies don't count.
        if (!label->isVisibleTo(top) || !label->text().contains(marker))
            continue;
        ++copies;
        auto* elided = qobject_cast<platform::ElidedLabel*>(label);
        // An ASSERT here leaves only this helper, and the remaining labels go unchecked for that
        // row.
        ASSERT_NE(elided, nullptr) << "cut where the place ends: " << label->text().toStdString();
        const QString shown = elided->shownText();
        EXPECT_TRUE(shown.endsWith(kEllipsis)) << shown.toStdString();
        // Each line of a wrapped text must fit the label's contents width on its own.
        for (const QString& line : shown.split(QLatin1Char('\n')))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        // The label's rectangle in the top widget's coordinates must lie inside it, so a label
        // that fits its own width but sticks out of the row still fails.
        const QRect inTop(label->mapTo(top, QPoint(0, 0)), label->size());
        EXPECT_TRUE(top->rect().contains(inTop)) << shown.toStdString();
    }
    // A row that drops the text entirely fails here instead of passing with nothing checked.
    EXPECT_GT(copies, 0);
}

struct Row {
    const char* name;
    QSize size; // as the screen's table or grid gives it
    // Returns a new widget that the caller owns.
    std::function<QWidget*(const QString& text)> make;
};

// Builds a default-constructed cell on the heap and lets the caller fill it.
template <typename Cell> Cell* made(const std::function<void(Cell&)>& fill) {
    auto* cell = new Cell;
    fill(*cell);
    return cell;
}

// A row whose cell shows the record made of the text.
template <typename Cell, typename Record>
Row valueRow(const char* name, QSize size, Record (*record)(const QString&)) {
    // The record factory is captured by value; the inner lambda uses t and record by reference,
    // which holds because fill runs before made returns.
    return {name, size, [record](const QString& t) -> QWidget* {
                return made<Cell>([&](auto& c) { c.setValue(record(t)); });
            }};
}

class UserTextRowsTest : public ::testing::Test {
protected:
    // Rows need no screens fixture, only a temporary profile, set up once for the suite.
    static void SetUpTestSuite() { testsupport::useTemporaryProfile(); }
};

TEST_F(UserTextRowsTest, EveryRowAndTileEndsALongTextInAnEllipsisInsideItself) {
    const Row rows[] = {
        valueRow<MyRoomTVCell>("saved rooms", {320, 60}, roomWith),
        valueRow<ChatTVCell>("chats", {320, 91}, roomWith),
        valueRow<ServerTVCell>("servers", {320, 91}, roomWith),
        valueRow<HostedTVCell>("PocketMine servers", {320, 91}, roomWith),
        valueRow<RoomTVCell>("rooms", {320, 65}, roomWith),
        valueRow<FriendsChatTVCell>("friends' rooms", {320, 80}, roomWith),
        valueRow<FriendsSectionTVCell>("friends' hosts", {320, 80}, roomWith),
        {"categories",
         {320, 65},
         [](const QString& t) {
             return made<RoomCategoryTVCell>([&](auto& c) {
                 c.setValue(
                     JsonMapper::recordFromJson<ChatRoomCategory>(QJsonObject{{"title", t}, {"desc", t}}));
             });
         }},
        valueRow<UserTVCell>("room users", {320, 60}, userWith),
        {"invitations",
         {320, 70},
         [](const QString& t) {
             return made<InvitationTVCell>([&](auto& c) {
                 c.setInvitation(JsonMapper::recordFromJson<ChatUserInvitations>(
                     QJsonObject{{"user_from", userJson(t)}, {"chat_room", QJsonObject{{"topic", t}}}}));
             });
         }},
        valueRow<FriendTVCell>("friends", {320, 60}, friendWith),
        {"friend tiles",
         {80, 100},
         [](const QString& t) {
             auto* tile = new FriendCell(QStringLiteral("ChatUserCell"));
             tile->setValue(friendWith(t));
             return tile;
         }},
        {"lobby messages",
         {320, MessageTVCell::kMinimumRowHeight},
         [](const QString& t) {
             auto* cell = new MessageTVCell(true);
             auto message = std::make_shared<ChatMessage>();
             message->fromName.set(t);
             // The message body is fixed, so only the sender's name carries the marker.
             message->message.set(QStringLiteral("hi"));
             cell->setMessage(message, nullptr);
             return cell;
         }},
        {"social people",
         {320, 200},
         [](const QString& t) {
             auto* table = new platform::TableView;
             auto* people = new PeopleTable(table, true);
             // The PeopleTable is not a child widget, so it is deleted when its table is
             // destroyed; the unique_ptr below frees both.
             QObject::connect(table, &QObject::destroyed, [people] { delete people; });
             people->setPeople({{QStringLiteral("100002"), t, QString(), QString()}});
             return table;
         }},
    };
    // Both texts go through all fourteen rows, twenty-eight widgets in all.
    for (const QString& text : {kSentence, kLongWord}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ": " + text.toStdString());
            std::unique_ptr<QWidget> widget(row.make(text));
            widget->resize(row.size);
            widget->show();
            // Activating the layout places the children at the new size now; the zero wait then
            // runs the queued events that elide the texts.
            if (widget->layout())
                widget->layout()->activate();
            QTest::qWait(0);
            expectEveryCopyEndsInAnEllipsisInside(widget.get(), text);
        }
    }
}

// Needs the screens fixture for the navigation window and the delegate.
class UserTextScreensTest : public ScreensFixture {};

TEST_F(UserTextScreensTest, TheRoomsSettingsAndTheProfileEndALongTextInAnEllipsisInsideTheWindow) {
    struct Case {
        const char* name;
        std::function<void(const QString& text)> show;
    };
    const Case screens[] = {
        {"room settings",
         [&](const QString& t) {
             std::shared_ptr<ChatRoom> room = roomWith(t);
             // Room settings are checked for a room without a server record; the stay test below
             // keeps one.
             room->pm_server.set(nullptr);
             show<EditRoomVC>(EditRoomVC::storyboardID, [&](EditRoomVC& s) { s.setValue(room); });
         }},
        {"profile",
         [&](const QString& t) {
             // The profile screen shows the logged-in user, so the user is set before the screen
             // is shown.
             delegate->setUserLoggedIn(userWith(t));
             show<MyProfileVC>(MyProfileVC::storyboardID);
         }},
    };
    for (const QString& text : {kSentence, kLongWord}) {
        for (const Case& screen : screens) {
            SCOPED_TRACE(std::string(screen.name) + ": " + text.toStdString());
            screen.show(text);
            QTest::qWait(0);
            // Checked against the whole window, so a copy that stays inside its label but leaves
            // the window fails.
            expectEveryCopyEndsInAnEllipsisInside(navigation, text);
        }
    }
}

// The PocketMine stay wraps the server's description: a short one is shown whole, one longer than the screen
// ends in "…" where the screen leaves it room.
TEST_F(UserTextScreensTest, ThePocketMineStayWrapsTheServersDescriptionInsideTheWindow) {
    for (const int sentences : {1, 40}) {
        SCOPED_TRACE(sentences);
        // One sentence and forty sentences joined by spaces.
        std::shared_ptr<ChatRoom> room = roomWith(QStringList(sentences, kSentence).join(QLatin1Char(' ')));
        EditRoomVC* stay =
            show<EditRoomVC>(EditRoomVC::storyboardID, [&](EditRoomVC& s) { s.setValue(room); });
        waitUntilLoaded(stay);
        auto* description = qobject_cast<platform::ElidedLabel*>(stay->lblDescription());
        ASSERT_NE(description, nullptr);
        const QStringList lines = description->shownText().split(QLatin1Char('\n'));
        // Even one sentence is wrapped onto more than one line.
        EXPECT_GT(lines.size(), 1);
        // Only the forty-sentence description is cut, so only its last shown line ends in the
        // ellipsis.
        EXPECT_EQ(lines.last().endsWith(kEllipsis), sentences > 1) << lines.last().toStdString();
        const QRect inWindow(description->mapTo(navigation, QPoint(0, 0)), description->size());
        EXPECT_TRUE(navigation->rect().contains(inWindow));
        // The users column keeps a positive height, so the description does not push it out of the
        // screen.
        EXPECT_GT(stay->colUsers()->height(), 0);
    }
}

} // namespace
