#pragma once

// Receiver of a name-service client's events. They arrive on the thread that feeds the client its packets
// (the switch's receive thread).

#include "kit/Clock.h"
#include "p2p/HnsHostInfo.h"

#include <cstdint>
#include <string>

namespace kit {

class HnsClient;

class IHnsClientListener {
public:
    // The session started or restarted.
    virtual void onConnected(HnsClient* client) = 0;
    virtual void onFoundHost(HnsClient* client, const HnsHostInfo& info) = 0;
    // A message another host sent to this one through the server.
    virtual void onReceiveMessage(HnsClient* client, const std::string& senderName, std::uint64_t messageId,
                                  const std::uint8_t* data, std::uint32_t size) = 0;
    virtual void onReceiveBroadcast(HnsClient* client, const std::string& senderName, std::uint64_t messageId,
                                    const std::uint8_t* data, std::uint32_t size) = 0;
    // serverTime is the server's kit time; roundTripMillis the time from our keep-alive to its reply.
    virtual void onUpdateServerTime(HnsClient* client, Time serverTime, std::int64_t roundTripMillis) = 0;

protected:
    // Listeners are never deleted through this interface.
    ~IHnsClientListener() = default;
};

} // namespace kit
