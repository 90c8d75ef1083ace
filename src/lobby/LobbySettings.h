#pragma once

#include "p2p/RsaPublicKey.h"

#include <cstdint>
#include <string>
#include <vector>

// How the lobby's switch is made and which name service it registers with. The defaults are the values the
// lobby would otherwise carry built in; each can be replaced by a key of the standard user defaults. A stored
// value of the wrong form is ignored with a log line naming the key. The service key and the RSA modulus are
// key material: never logged.
struct LobbySettings {
    // UDP port of both switch sockets ("VELTRANO_SWITCH_PORT"; 0 takes any free port).
    std::uint32_t switchPort = 15000;
    // A session is alive while its last receive is at most this old ("VELTRANO_SWITCH_HOST_TIMEOUT", ms).
    std::uint32_t hostTimeout = 20000;
    // Period of pings, look-ups and name-service refreshes ("VELTRANO_SWITCH_CHECK_INTERVAL", ms).
    std::uint32_t checkInterval = 5000;
    // Interfaces whose networks the switch broadcasts pings on and announces to peers, by name
    // ("VELTRANO_SWITCH_INTERFACES", comma-separated, e.g. "eth0,wlan0"; "lo" keeps a local run on this
    // machine). Empty: every interface.
    std::vector<std::string> switchInterfaces;
    // The name service's name ("VELTRANO_NAME_SERVICE") and port on the backend host
    // ("VELTRANO_NAME_SERVICE_PORT").
    std::string serviceName = "GS";
    std::uint32_t servicePort;
    // SHA-256 of it keys the name-service sessions ("VELTRANO_NAME_SERVICE_KEY").
    std::string serviceKey;
    // The name-service servers' public key; its modulus as hexadecimal digits
    // ("VELTRANO_NAME_SERVICE_RSA_MODULUS").
    kit::RsaPublicKey serviceRsaKey;

    // The built-in values.
    LobbySettings();
    // The built-in values, replaced by those the standard user defaults hold.
    static LobbySettings fromUserDefaults();
};
