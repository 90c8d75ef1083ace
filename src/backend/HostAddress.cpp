/*
 * Checks host-and-port text with an anchored pattern plus Qt's address parsing, tests dotted IPv4
 * text the same way, and resolves a host name to its first IPv4 address through Qt's blocking host
 * look-up. Both validators keep their compiled pattern in a function static, built once on first
 * call and shared by later calls.
 */
#include "backend/HostAddress.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>

bool isHostWithOptionalPort(const QString& text) {
    // Anchored at the very end of the text: a "$" would let a trailing line break through.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(?:(?<name>[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-"
                       "9-]{0,61}[A-Za-z0-9])?)*)"
                       "|\\[(?<ipv6>[0-9A-Fa-f:.]+)\\])(?::(?<port>[0-9]{1,5}))?")));
    const QRegularExpressionMatch match = pattern.match(text);
    // The length cap is checked after matching and bounds the whole text, port and brackets
    // included.
    if (!match.hasMatch() || text.size() > 260)
        return false;
    const QString ipv6 = match.captured(QStringLiteral("ipv6"));
    // Inside brackets the pattern admits any run of hex digits, colons and dots, so QHostAddress
    // decides whether that run is a real IPv6 address; "[::1]" passes, "[...]" does not.
    if (!ipv6.isEmpty() && QHostAddress(ipv6).protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const QString port = match.captured(QStringLiteral("port"));
    // The pattern admits up to five digits, so 0 and 65536 to 99999 are turned away here;
    // "example.org:80" passes.
    return port.isEmpty() || (port.toInt() >= 1 && port.toInt() <= 65535);
}

bool isIPv4Address(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,3}(?:\\.[0-9]{1,3}){3}")));
    return pattern.match(text).hasMatch() && QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol;
}

std::optional<QString> firstIPv4Address(const QString& hostName, QString* errorText) {
    // fromName blocks the calling thread until the system resolver answers.
    const QHostInfo info = QHostInfo::fromName(hostName);
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    // A successful look-up that returns only IPv6 addresses reports NoError, so that case gets a
    // message of its own.
    if (errorText)
        *errorText =
            info.error() == QHostInfo::NoError ? QStringLiteral("no IPv4 address") : info.errorString();
    return std::nullopt;
}
