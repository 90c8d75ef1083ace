// Reads arbitrary bytes as the status lines a tunnel provider prints: only the four state words, alone on
// their line apart from white space, are states.
#include "platform/tunnel/TunnelStatus.h"

#include <QList>
#include <cstdint>
#include <cstdlib>

using platform::tunnel::TunnelStatus;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& line : bytes.split('\n')) {
        const std::optional<TunnelStatus> status = platform::tunnel::statusOfProviderLine(line);
        if (status && (*status == TunnelStatus::Invalid || *status == TunnelStatus::Disconnected))
            std::abort();
    }
    return 0;
}
