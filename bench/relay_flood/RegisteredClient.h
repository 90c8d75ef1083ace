#pragma once

// The name-service clients of the bench's own hosts (strangers and the reference): registered with the
// development name service on a socket of their own, and fed what arrives there.

#include "kit/Ref.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "p2p/HnsClient.h"
#include "p2p/IHnsClientListener.h"

#include <cstdint>
#include <span>
#include <string>

// A client of hostName on socket, registered with the name service at server; null when the service did not
// take it after a few requests. Its session never times out on its side.
kit::Ref<kit::HnsClient> registeredClient(const kit::Ref<kit::Socket>& socket,
                                          const kit::SocketAddress& server, const std::string& hostName,
                                          kit::IHnsClientListener* listener);

// Hands every name-service datagram waiting on the socket to the client, checking its header first as the
// switch does; buffer holds one datagram.
void feedWaiting(kit::Socket& socket, kit::HnsClient& client, std::span<std::uint8_t> buffer);
