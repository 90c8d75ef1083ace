// Reads arbitrary bytes as the players file of the local game network; every player read must be found again
// by its identifier.
#include "platform/gamecenter/PlayerDirectory.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::PlayerDirectory directory;
    QString error;
    if (!platform::PlayerDirectory::parse(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                          &directory, &error))
        return 0;
    QStringList identifiers;
    for (const platform::Player& player : directory.players()) {
        if (!directory.find(player.playerID))
            std::abort();
        identifiers.append(player.playerID);
        identifiers.append(player.friendIDs);
    }
    directory.findAll(identifiers);
    return 0;
}
