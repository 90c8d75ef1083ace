/*
 * Builds ChatRoom records from inline JSON and checks what the two server row cells, ServerTVCell
 * and HostedTVCell, show for them, with no window or backend. Each test reuses one cell across its
 * cases through setValue, so each case also checks that a later room replaces what an earlier one
 * showed. Stars, icons and the owner line are compared by image name and label text, and the last
 * test lays both cells out at phone width to check how a long description is cut.
 */
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageView.h"
#include "screens/servers/HostedTVCell.h"
#include "screens/servers/ServerTVCell.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLayout>
#include <gtest/gtest.h>

namespace {

// QJsonDocument parses the text and only its top-level object is mapped into a ChatRoom; text that
// does not parse hands the mapper an empty object.
std::shared_ptr<ChatRoom> room(const QByteArray& json) {
    return JsonMapper::recordFromJson<ChatRoom>(QJsonDocument::fromJson(json).object());
}

// Image names of stars 1 to 5 in that order, so a case can compare the whole row at once.
QStringList starsOf(const ServerTVCell& cell) {
    QStringList names;
    for (int number = 1; number <= 5; ++number) {
        names.append(cell.star(number)->imageName());
    }
    return names;
}

// A host whose ratings average to total / 10.
QByteArray hostRated(const char* total) {
    // The total is spliced in as raw JSON text, so "39" becomes the number 39 and, with a
    // ratings_count of 10, a mean of 3.9; "1e30" is still a valid JSON number.
    return QByteArray(R"({"name": "G_2000", "ratings": [{"rating_id": 1, "ratings_count": 10,
                          "rating_total_value": )") +
           total + "}]}";
}

} // namespace

TEST(ServerTVCellTest, StarsShowTheHostsMeanRatingTruncated) {
    const QString on = QStringLiteral("star_green_on.png");
    const QString off = QStringLiteral("star_green_off.png");
    const QString white = QStringLiteral("star_white.png");
    // No ratings gives five off stars; a mean of 3.9 is cut to three on stars, not rounded to
    // four; 5.0 fills all five; a mean above five, 7.0 or the huge 1e29, expects five white stars
    // instead.
    const struct {
        QByteArray host;
        QStringList stars;
    } cases[] = {
        {R"({"name": "G_2000"})", {off, off, off, off, off}},
        {hostRated("39"), {on, on, on, off, off}},
        {hostRated("50"), {on, on, on, on, on}},
        {hostRated("70"), {white, white, white, white, white}},
        {hostRated("1e30"), {white, white, white, white, white}},
    };
    ServerTVCell cell;
    for (const auto& test : cases) {
        cell.setValue(room(R"({"topic": "World", "host": )" + test.host + "}"));
        EXPECT_EQ(starsOf(cell), test.stars) << test.host.toStdString();
    }
}

TEST(ServerTVCellTest, EveryIconFollowsItsField) {
    struct Icons {
        QByteArray fields;
        QString owner;
        QStringList icons; // voice, private, robot, game mode, network, phone, online
    };
    // Every flag is 1 in one case and 0 in the other, so each icon is seen in both states; the
    // owner line uses the host's alias when given and falls back to its name.
    const Icons cases[] = {
        {R"("voice_enabled": 1, "public": 1, "bot": 1, "survival": 1, "wifi": 1, "phone_type": 1, "status": 1,
            "host": {"name": "G_2000", "alias": "Alice"})",
         QStringLiteral("Hosted By Alice"),
         {"icon_voice_on.png", "icon_private_off.png", "icon_robot_on.png", "icon_survival.png",
          "icon_wifi.png", "icon_ipad.png", "icon_online.png"}},
        {R"("voice_enabled": 0, "public": 0, "bot": 0, "survival": 0, "wifi": 0, "phone_type": 0, "status": 0,
            "host": {"name": "G_2000"})",
         QStringLiteral("Hosted By G_2000"),
         {"icon_voice_off.png", "icon_private_on.png", "icon_robot_off.png", "icon_creative.png",
          "icon_3g.png", "icon_iphone.png", "icon_offline.png"}},
    };
    ServerTVCell cell;
    for (const Icons& test : cases) {
        // The shared fields give the topic, the description and the places: slots_filled 2 of
        // slots 6 must read as 2/6.
        cell.setValue(room(R"({"topic": "World", "desc": "Hills", "slots": 6, "slots_filled": 2, )" +
                           test.fields + "}"));
        EXPECT_EQ(cell.txtTitle()->text(), QStringLiteral("World"));
        EXPECT_EQ(cell.txtDescription()->text(), QStringLiteral("Hills"));
        EXPECT_EQ(cell.lblUsers()->text(), QStringLiteral("2/6"));
        EXPECT_EQ(cell.txtOwner()->text(), test.owner);
        const QStringList icons{cell.icoVol()->imageName(),     cell.icoPrivate()->imageName(),
                                cell.icoRobot()->imageName(),   cell.icoGameMode()->imageName(),
                                cell.icoNetwork()->imageName(), cell.icoPhoneType()->imageName(),
                                cell.icoOnline()->imageName()};
        EXPECT_EQ(icons, test.icons);
    }
}

TEST(HostedTVCellTest, ShowsTheServerWithItsGameMode) {
    HostedTVCell cell;
    const std::shared_ptr<ChatRoom> survival =
        room(R"({"desc": "Hills", "slots": 20, "slots_filled": 3, "survival": 1,
                 "pm_server": {"hostname": "pmhost", "motd": "Hill Top", "version": "0.10.5"}})");
    cell.setValue(survival);
    EXPECT_EQ(cell.currentRoom(), survival);
    EXPECT_EQ(cell.txtDescription()->text(), QStringLiteral("Hills"));
    EXPECT_EQ(cell.icoGameMode()->imageName(), QStringLiteral("icon_survival.png"));
    // A second room on the same cell, with survival 0, must switch the icon to creative rather
    // than keep the first room's.
    cell.setValue(room(R"({"survival": 0, "pm_server": {"hostname": "pmhost"}})"));
    EXPECT_EQ(cell.icoGameMode()->imageName(), QStringLiteral("icon_creative.png"));
}

TEST(ServerCellsTest, ALongDescriptionEndsInAnEllipsisInsideTheRow) {
    const QString desc =
        QStringLiteral("Bring stone, wood and a pickaxe, we build a castle with towers on every hill");
    const std::shared_ptr<ChatRoom> server =
        room(R"({"topic": "World", "slots": 4, "pm_server": {"hostname": "pmhost"}, "desc": ")" +
             desc.toUtf8() + R"("})");
    // Both kinds of row; the loop below checks one per pass under its reuse identifier.
    ServerTVCell user;
    HostedTVCell hosted;
    const std::pair<platform::TableViewCell*, QLabel*> rows[] = {{&user, user.txtDescription()},
                                                                 {&hosted, hosted.txtDescription()}};
    for (const auto& [cell, label] : rows) {
        SCOPED_TRACE(cell->reuseIdentifier().toStdString());
        // Both cells take the room on every pass, but only the one named by the trace is laid out
        // and checked.
        user.setValue(server);
        hosted.setValue(server);
        // As wide as the phone's list, and laid out as the table lays its rows.
        cell->resize(320, 91);
        cell->show();
        // Activating the layout sets the label's geometry at once, so it can be read without
        // running the event loop.
        cell->layout()->activate();
        auto* description = qobject_cast<platform::ElidedLabel*>(label);
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->text(), desc);
        // text keeps the whole description, while shownText must end in U+2026, the ellipsis.
        EXPECT_TRUE(description->shownText().endsWith(QChar(0x2026)))
            << description->shownText().toStdString();
        // right() is x + width - 1, so this holds when the label's last pixel lies inside the
        // cell.
        EXPECT_LE(description->geometry().right(), cell->width() - 1);
    }
}
