// ScreenGallery: what the backend holds for the pictures. The player hosts a chat through the REST client, as
// the program does; the other players' doings are put straight into the backend run in this process.

#include "GalleryCast.h"
#include "GalleryWaits.h"
#include "ScreenGallery.h"
#include "app/JoinHandOff.h"
#include "backend/AuthenticationManager.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/NormalizedPlayerID.h"
#include "backend/Utils.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "lobby/ChatPeerConnectionManager.h"
#include "lobby/LobbySettings.h"
#include "model/ChatRoom.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "rest/RestServer.h"
#include "screens/lobby/ChatVC.h"

#include <QLineEdit>

using namespace gallery;

namespace {

// The device the other players join from.
const devserver::RoomStore::Device kPhoneOnWifi{true, 1};

} // namespace

// Returns an empty string when every step worked, otherwise a message naming the first step that
// failed. The steps run in a fixed order because later ones need what earlier ones made: the room
// id, the ban permission and the player's account in the in-process backend. signIn calls it only
// after the player has signed up.
QString ScreenGallery::stage() {
    ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
    QString error;
    bool done = false;
    std::shared_ptr<ChatRoom> room;
    // Each callback writes to locals captured by reference and sets done. waitUntil runs the event
    // loop so the reply can be delivered while this frame is still alive.
    api.createNewRoom(
        kChatCategory, QStringLiteral("Castle builders"),
        QStringLiteral("Stone walls, glass towers, one moat"), 6, true, true, false, {}, true, 1,
        [&](const QJsonValue& data) {
            room = JsonMapper::recordFromData<ChatRoom>(Utils::getDataFromObject(data));
            done = true;
        },
        [&](const BackendError& failure) {
            error = failure.text();
            done = true;
        });
    // A timeout and a reply whose data maps to no room both fail here. On a timeout, error is
    // still empty, so the message ends after the colon.
    if (!waitUntil([&] { return done; }, kLoadLimit) || !room)
        return QStringLiteral("making the gallery's chat failed: %1").arg(error);
    // The room id is kept as a variant of its JSON value so it can go both to the REST client and,
    // through toInt, to the in-process backend below.
    const QVariant roomId = room->id().json().toVariant();
    const QVariant userId =
        AuthenticationManager::sharedInstance().getUserCredentials().value(AuthenticationManager::userIdKey);
    // Resetting done makes the next wait watch the hub reply rather than pass at once on the room
    // reply.
    done = false;
    api.createHub(
        room->hub_id(), userId, roomId, true, 1, [&](const QJsonValue&) { done = true; },
        [&](const BackendError& failure) {
            error = failure.text();
            done = true;
        });
    // The hub reply's data is ignored, so success is judged by an empty error rather than by a
    // mapped record.
    if (!waitUntil([&] { return done; }, kLoadLimit) || !error.isEmpty())
        return QStringLiteral("hosting the gallery's chat failed: %1").arg(error);
    // The permission given to the banned companion comes from the cache. Without it, staging stops
    // before anything is written into the in-process backend.
    const std::shared_ptr<ChatUserPermission> ban = CacheController::getInstance().getPermissionFromType(0);
    if (!ban)
        return QStringLiteral("the backend names no permission that bans");

    // From here the backend is called directly and its results are used at once, with no reply to
    // wait for. The player is found by the same normalized id that signIn signed up with.
    devserver::RestServer& backend = *settings_.backend;
    const std::string playerName = normalizedPlayerID(settings_.playerID).toStdString();
    const int player = backend.accounts().userIdByName(playerName);
    // A server the player saved once, to host again from "Host Server".
    backend.rooms().save(player,
                         {kServerCategory, "Glass towers", "A survival world to finish", 8, true, true, true},
                         kPhoneOnWifi);
    // The player's Google+ account, with people in its circles.
    devserver::SocialNetworks::Account googlePlus{
        kPlayersGooglePlusID, settings_.alias.toStdString() + " Plus", "", "", {}};
    // Each circle member becomes a Google+ account of its own, and its id is added to the player's
    // friends. That is why the player's account is added only after the loop.
    for (const auto& [id, name] : googlePlusCircles) {
        backend.socialNetworks().addAccount("googleplus", {id, name, "", "", {}});
        googlePlus.friends.push_back(id);
    }
    backend.socialNetworks().addAccount("googleplus", googlePlus);
    // The other players: accounts that name their lobbies' sessions, each doing its part.
    nlohmann::json friendships = nlohmann::json::array();
    // Only the companion who talks in the chat gets a lobby of its own, on an in-memory audio
    // device. The others sign up with an empty session string.
    for (const CompanionPlayer& companion : companionPlayers) {
        auto seated = std::make_unique<Companion>();
        seated->alias = QString::fromLatin1(companion.alias);
        if (companion.part == Part::talksInTheChat) {
            seated->lobby = std::make_unique<ChatController>(kit::MemoryAudioDevice::create());
            seated->lobby->initChatControllerWithDomain(QStringLiteral("127.0.0.1"),
                                                        LobbySettings::fromUserDefaults());
            seated->lobby->setClientName(seated->alias);
        }
        const std::string name = normalizedPlayerID(QString::fromLatin1(companion.playerID)).toStdString();
        const std::string session = seated->lobby ? seated->lobby->clientSessionID().toStdString() : "";
        // The new account's numeric id is read from the userinfo object of the sign-up reply.
        const int id = backend.accounts()
                           .signUp(name, name + "@example.org", "gallery", {session, "", companion.alias})
                           .at("userinfo")
                           .at("id");
        // The talker and the asker both join the gallery's room. Only the talker and the server
        // host become the player's friends. The asker sends a friend request naming the player,
        // and the banned one is given the ban permission in the room without joining it.
        switch (companion.part) {
        case Part::talksInTheChat:
            backend.rooms().join(id, roomId.toInt(), kPhoneOnWifi);
            friendships.push_back({playerName, name});
            break;
        case Part::asksForFriendship:
            backend.rooms().join(id, roomId.toInt(), kPhoneOnWifi);
            backend.friends().add(id, 0, nlohmann::json::array({player}));
            break;
        case Part::hostsAServer: {
            const nlohmann::json server = backend.rooms().create(
                id, {kServerCategory, "Sky islands", "Farms above the clouds", 8, true, true, true},
                kPhoneOnWifi);
            // The host invites the player to the server he just made, using the id from its
            // creation reply.
            backend.friends().invite(id, server.at("id"), {player});
            friendships.push_back({playerName, name});
            break;
        }
        case Part::banned:
            backend.accounts().setPermission(id, roomId.toInt(), ban->id().toInt());
            break;
        }
        // The companion's lobby is pointed at the player's own lobby session and started only
        // after its account was signed up with that lobby's session.
        if (seated->lobby) {
            seated->lobby->setSessionIDs({ChatController::getInstance().clientSessionID()});
            seated->lobby->startCommunication();
        }
        // companions_ owns each companion from here on, keeping the talker's lobby running until
        // the destructor clears the list.
        companions_.push_back(std::move(seated));
    }
    // The friendships gathered in the loop are seeded once, as a single list of pairs of the
    // player and a companion.
    backend.friends().seed({{"friends", friendships}});

    // The room as the hand-off gives it to the lobby, with everyone in it.
    done = false;
    // handleJoinRoom is given a callback that sets done, so the wait covers the hand-off
    // finishing, not only the reply arriving.
    api.getRoomDetail(
        roomId, [&](const QJsonValue& data) { handleJoinRoom(data.toObject(), [&] { done = true; }); },
        [&](const BackendError& failure) {
            error = failure.text();
            done = true;
        });
    if (!waitUntil([&] { return done; }, kLoadLimit) || !error.isEmpty())
        return QStringLiteral("reading the gallery's chat failed: %1").arg(error);
    return QString();
}

// Plays the gallery's conversation into a lobby on show. The player's lines go through the screen
// and the companion's lines through the first companion that has a lobby.
void ScreenGallery::talk(platform::Screen* screen) {
    auto* lobby = qobject_cast<ChatVC*>(screen);
    const auto talking =
        std::find_if(companions_.begin(), companions_.end(),
                     [](const std::unique_ptr<Companion>& other) { return other->lobby != nullptr; });
    // Does nothing when the screen is not a lobby or no companion has a lobby to speak from.
    if (!lobby || talking == companions_.end())
        return;
    ChatController& own = ChatController::getInstance();
    ChatController& theirs = *(*talking)->lobby;
    // Both lobbies have heard of each other before anyone says a word.
    waitUntil(
        [&] {
            // The result of this wait is not checked: after kSignInLimit, the conversation is
            // played anyway.
            return own.peerConnectionManager()->isPeerConfirmed(theirs.clientSessionID()) &&
                   theirs.peerConnectionManager()->isPeerConfirmed(own.clientSessionID());
        },
        kSignInLimit);
    // Each line waits until the lobby's message count grows past its count before the send, which
    // keeps the lines in order. A line that never shows costs kLoadLimit and is then passed over.
    for (const auto& [speaker, text] : conversation) {
        const qsizetype before = lobby->messages().size();
        if (speaker == 0) {
            lobby->txtMessageToSend()->setText(QString::fromUtf8(text));
            lobby->onBtnSend();
        } else {
            theirs.sendMessage(QString::fromUtf8(text));
        }
        waitUntil([&] { return lobby->messages().size() > before; }, kLoadLimit);
    }
}
