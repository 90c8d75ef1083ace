#pragma once

#include <QColor>
#include <QDateTime>
#include <QHostAddress>
#include <QJsonValue>
#include <QList>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QString>

// Stateless helpers the screens and the backend calls share.
class Utils {
public:
    // The user-defaults key that, when set, decides connectedViaWifi() in place of the network state.
    static constexpr const char* kWifiOverrideKey = "VELTRANO_OVERRIDE_WIFI";

    // The application's green, #72b249.
    static QColor appWideColorGreen();
    // "#rrggbb" or "rrggbb" in either case; an invalid colour for anything else.
    static QColor colorFromHexString(const QString& hexString);
    // "#RRGGBB" in upper-case digits.
    static QString hexStringFromColor(const QColor& color);

    // A parsed reply as pretty-printed JSON data for the record mapper; empty for null or a lone value.
    static QByteArray getDataFromObject(const QJsonValue& object);

    // One network link as the kernel lists it.
    struct NetworkLink {
        QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
        QNetworkInterface::InterfaceFlags flags;
        QList<QHostAddress> addresses;
    };

    // Whether the internet connection goes through Wi-Fi rather than a mobile network, as the backend is
    // told at join and create; the user-defaults override wins when it is set. The system's network
    // information decides when it knows; without it (a desktop without NetworkManager) the kernel's links do.
    static bool connectedViaWifi();
    // Any reachable connection that is not a mobile network counts as Wi-Fi.
    static bool reachableViaWifi(QNetworkInformation::Reachability reachability,
                                 QNetworkInformation::TransportMedium medium);
    // A wired or wireless link that is up, has a carrier and holds an address beyond its own link counts
    // as Wi-Fi; loopback, modems (PPP) and links of unknown kind do not.
    static bool linksCountAsWifi(const QList<NetworkLink>& links);
    // The backend's phone kind: 0 an iPhone, 1 any other device. This edition never runs on an iPhone.
    static int getPhoneType() { return 1; }

    // The date in the Qt date pattern, in the system locale and time zone; empty for an invalid date.
    static QString getStringRepOfDate(const QDateTime& date, const QString& format);
    static QString getStringRepOfDate(const QDateTime& date);
    // "Today", "Yesterday", "%ld days ago", "%ld weeks ago", "%ld months ago" or "%ld years ago", by the
    // first non-zero unit of the calendar difference from the date to now; empty for an invalid date.
    static QString relativeDateStringForDate(const QDateTime& date,
                                             const QDateTime& now = QDateTime::currentDateTime());
};
