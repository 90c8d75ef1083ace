// Reads arbitrary text as hexadecimal data and as a backend host: the data has one byte per whole pair, and a
// text taken as a host never carries a path, a user or white space into a URL.
#include "backend/HexString.h"
#include "backend/HostAddress.h"

#include <QUrl>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (dataWithHexString(text).size() != text.size() / 2)
        std::abort();
    if (isHostWithOptionalPort(text)) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setAuthority(text);
        if (!url.isValid() || !url.userInfo().isEmpty() || !url.path().isEmpty() ||
            text.contains(QLatin1Char(' ')))
            std::abort();
    }
    return 0;
}
