/*
 * Checks the hub id of a chat room: the host's name, an underscore, then the lowercase hex MD5 of
 * three fields joined by "|". A room with a pm_server hashes that server's id and hostname with
 * the host name. Any other room hashes its own id, the host name and its topic.
 */
#include "model/ChatRoom.h"

#include "model/ChatPMServer.h"
#include "model/ChatUser.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Builds room 42 with the topic "Fun room". A null hostName leaves the room without any host.
std::shared_ptr<ChatRoom> room(const QString& hostName) {
    auto result = std::make_shared<ChatRoom>();
    result->id.set(ModelValue(42));
    result->topic.set("Fun room");
    if (!hostName.isNull()) {
        auto host = std::make_shared<ChatUser>();
        host->name.set(hostName);
        result->host.set(host);
    }
    return result;
}

TEST(ChatRoom, HubIdOfAServerRoomHashesServerIdHostnameAndHostName) {
    auto hosted = room("G_1");
    auto server = std::make_shared<ChatPMServer>();
    server->id.set(ModelValue("7"));
    server->hostname.set("pmhost");
    hosted->pm_server.set(server);
    // MD5 of "7|pmhost|G_1".
    EXPECT_EQ(hosted->hub_id(), "G_1_5a9305fc30de8c836b1f949c943d907f");
}

TEST(ChatRoom, HubIdOfAnOrdinaryRoomHashesIdHostNameAndTopic) {
    // MD5 of "42|G_1|Fun room".
    EXPECT_EQ(room("G_1")->hub_id(), "G_1_124d38eff95fa385d1cf35521244e756");
    // Whatever the fields are, the suffix is 32 lowercase hex digits.
    EXPECT_TRUE(QRegularExpression("^G_1_[0-9a-f]{32}$").match(room("G_1")->hub_id()).hasMatch());
}

TEST(ChatRoom, HubIdWithoutHostFormatsTheMissingNameAsNull) {
    // MD5 of "42|(null)|Fun room": every peer formats a missing host name alike.
    EXPECT_EQ(room(QString())->hub_id(), "(null)_5a6c3b67c00444d73cac9d48f6a26485");
}

} // namespace
