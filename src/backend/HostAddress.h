#pragma once

#include <QString>
#include <optional>

// True for a host (a DNS name, a dotted IPv4 address or a bracketed IPv6 address), optionally followed by ":"
// and a port from 1 to 65535, and nothing else: no scheme, user, path, query or white space.
bool isHostWithOptionalPort(const QString& text);

// True for a dotted-decimal IPv4 address.
bool isIPv4Address(const QString& text);

// Resolves a host name with the system's IPv4 look-up and gives its first address in dotted text. When it
// does not resolve, gives nothing and puts the resolver's error text into errorText.
std::optional<QString> firstIPv4Address(const QString& hostName, QString* errorText = nullptr);
