#pragma once

#include <utility>

// Who is in the gallery's pictures beside its player, and what they do, so that every list a user opens
// has the records a user meets there.
namespace gallery {

// The backend's category of chats, where the player hosts "Castle builders", and of user-hosted servers.
inline constexpr int kChatCategory = 3;
inline constexpr int kServerCategory = 1;

enum class Part {
    // In the player's chat, a friend, talking in the lobby over a lobby of her own.
    talksInTheChat,
    // In the player's chat, not a friend yet: he asked the player for friendship.
    asksForFriendship,
    // A friend outside the chat, hosting a server of his own that he invited the player to; someone to
    // invite.
    hostsAServer,
    // Banned from the player's chat.
    banned,
};

struct CompanionPlayer {
    const char* playerID;
    const char* alias;
    Part part;
};

inline constexpr CompanionPlayer companionPlayers[] = {
    {"G:100000002", "Ann", Part::talksInTheChat},
    {"G:100000003", "Bob", Part::asksForFriendship},
    {"G:100000004", "Cid", Part::hostsAServer},
    {"G:100000005", "Dee", Part::banned},
};

// The player's Google+ account, whose circles the Google+ import lists: its id, and the people in it.
inline constexpr const char* kPlayersGooglePlusID = "300001";
inline constexpr std::pair<const char*, const char*> googlePlusCircles[] = {
    {"300002", "Ann Plus"},
    {"300003", "Cid Plus"},
};

// What the lobby shows: who says it (0 the player, 1 Ann) and the text, in order.
inline constexpr std::pair<int, const char*> conversation[] = {
    {0, "Hi all! Who is in for the castle tonight?"},
    {1, "Me! I'll bring stone and torches."},
    {0, "Great. The north tower needs glass: "
        "glassglassglassglassglassglassglassglassglassglassglassglassglassglass"},
    {1, "On my way \u2013 see you at spawn."},
};

} // namespace gallery
