/*
 * Collects colour, JSON, network and date helpers. connectedViaWifi checks three sources in turn:
 * a user-defaults override, then Qt's network information when its backend reports a known
 * reachability, then a scan of the kernel's interfaces judged by linksCountAsWifi.
 * relativeDateStringForDate relies on calendarDifference, which splits the span between two local
 * times into years, months, weeks and days. Each of these is counted from where the larger unit
 * stopped.
 */
#include "backend/Utils.h"

#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

namespace {

// All counts are zero or positive when from is not after to, and all zero or negative otherwise.
struct CalendarDifference {
    qint64 years;
    qint64 months;
    qint64 weeks;
    qint64 days;
};

// Whole years, then whole months, then whole days, each counted from where the larger unit ended.
CalendarDifference calendarDifference(const QDateTime& from, const QDateTime& to) {
    // A backward span is measured forward and then negated, so every count carries the same sign.
    if (from > to) {
        const CalendarDifference back = calendarDifference(to, from);
        return {-back.years, -back.months, -back.weeks, -back.days};
    }
    qint64 years = to.date().year() - from.date().year();
    // The year estimate is one too many when to falls earlier in its year: from 10 June to 1 March
    // of the next year it is 1, but one year after 10 June passes 1 March, so it drops to 0.
    if (from.addYears(years) > to) {
        --years;
    }
    QDateTime cursor = from.addYears(years);
    qint64 months =
        (to.date().year() - cursor.date().year()) * 12 + to.date().month() - cursor.date().month();
    if (cursor.addMonths(months) > to) {
        --months;
    }
    cursor = cursor.addMonths(months);
    // daysTo compares dates only, so a later time of day in from makes the sum overshoot: from
    // 18:00 to 09:00 the next day gives 1, then drops to 0.
    qint64 days = cursor.date().daysTo(to.date());
    if (cursor.addDays(days) > to) {
        --days;
    }
    // Days split into whole weeks and leftover days, e.g. 17 days gives 2 weeks and 3 days.
    return {years, months, days / 7, days % 7};
}

} // namespace

QColor Utils::appWideColorGreen() {
    return colorFromHexString(QStringLiteral("#72b249"));
}

QColor Utils::colorFromHexString(const QString& hexString) {
    static const QRegularExpression sixHexDigits(QRegularExpression::anchoredPattern(u"[0-9a-fA-F]{6}"));
    QString digits = hexString;
    if (digits.startsWith(u'#')) {
        digits.remove(u'#');
    }
    if (!sixHexDigits.match(digits).hasMatch()) {
        return {};
    }
    // QColor(QRgb) ignores the alpha byte, so the colour is opaque; "72b249" gives red 0x72, green
    // 0xb2 and blue 0x49.
    return QColor(QRgb(digits.toUInt(nullptr, 16)));
}

QString Utils::hexStringFromColor(const QColor& color) {
    return color.name(QColor::HexRgb).toUpper();
}

QByteArray Utils::getDataFromObject(const QJsonValue& object) {
    if (object.isObject()) {
        // Only an object or an array can form a QJsonDocument, which is why every other value
        // gives empty data.
        return QJsonDocument(object.toObject()).toJson(QJsonDocument::Indented);
    }
    if (object.isArray()) {
        return QJsonDocument(object.toArray()).toJson(QJsonDocument::Indented);
    }
    return {};
}

bool Utils::connectedViaWifi() {
    // A stored override of any value wins and is read as a boolean; an absent key gives an invalid
    // QVariant and falls through.
    const QVariant override = platform::UserDefaults::standard().value(QLatin1String(kWifiOverrideKey));
    if (override.isValid()) {
        return override.toBool();
    }
    // The backend is loaded once per process; when loading fails, instance() is never asked.
    static const bool backendLoaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation* information = backendLoaded ? QNetworkInformation::instance() : nullptr;
    // Unknown reachability means the system cannot tell, so the interface scan decides instead.
    if (information && information->reachability() != QNetworkInformation::Reachability::Unknown)
        return reachableViaWifi(information->reachability(), information->transportMedium());
    // "Wi-Fi" tells the backend and the screens that the link is not a metered mobile one; a phone knows,
    // a desktop without a network service does not say. A desktop has no mobile data of its own, so its
    // working wired or wireless links answer: PocketMine servers and the guests' game list stay usable.
    QList<NetworkLink> links;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        // Type, flags and every address of the interface are copied into plain data so
        // linksCountAsWifi can be called without real interfaces.
        NetworkLink link{interface.type(), interface.flags(), {}};
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            link.addresses.append(entry.ip());
        links.append(link);
    }
    return linksCountAsWifi(links);
}

bool Utils::linksCountAsWifi(const QList<NetworkLink>& links) {
    // One qualifying link is enough; an empty list gives false.
    return std::any_of(links.begin(), links.end(), [](const NetworkLink& link) {
        const bool wiredOrWireless =
            link.type == QNetworkInterface::Ethernet || link.type == QNetworkInterface::Wifi;
        const bool working = link.flags.testFlag(QNetworkInterface::IsUp) &&
                             link.flags.testFlag(QNetworkInterface::IsRunning) &&
                             !link.flags.testFlag(QNetworkInterface::IsLoopBack);
        const bool addressed =
            std::any_of(link.addresses.begin(), link.addresses.end(), [](const QHostAddress& address) {
                // An interface holding only loopback or link-local addresses such as 169.254.x.x
                // or fe80:: does not count.
                return !address.isLoopback() && !address.isLinkLocal();
            });
        return wiredOrWireless && working && addressed;
    });
}

bool Utils::reachableViaWifi(QNetworkInformation::Reachability reachability,
                             QNetworkInformation::TransportMedium medium) {
    using Reachability = QNetworkInformation::Reachability;
    // Disconnected and Unknown fail here; a reachable network with an unknown transport medium
    // still counts as Wi-Fi.
    const bool reachable = reachability == Reachability::Local || reachability == Reachability::Site ||
                           reachability == Reachability::Online;
    return reachable && medium != QNetworkInformation::TransportMedium::Cellular;
}

QString Utils::getStringRepOfDate(const QDateTime& date, const QString& format) {
    if (!date.isValid()) {
        return QStringLiteral("");
    }
    return QLocale::system().toString(date.toLocalTime(), format);
}

QString Utils::getStringRepOfDate(const QDateTime& date) {
    return getStringRepOfDate(date, QStringLiteral("dddd, dd. MMMM yyyy"));
}

QString Utils::relativeDateStringForDate(const QDateTime& date, const QDateTime& now) {
    if (!date.isValid()) {
        return QStringLiteral("");
    }
    // Both sides go to local time first, so the units fall on local day and month boundaries.
    const CalendarDifference difference = calendarDifference(date.toLocalTime(), now.toLocalTime());
    // The first non-zero unit wins, so 1 year and 5 months reads "1 years ago".
    if (difference.years != 0) {
        return QStringLiteral("%1 years ago").arg(difference.years);
    }
    if (difference.months != 0) {
        return QStringLiteral("%1 months ago").arg(difference.months);
    }
    if (difference.weeks != 0) {
        return QStringLiteral("%1 weeks ago").arg(difference.weeks);
    }
    // A date in the future gives negative counts, so one less than a week ahead lands here and
    // reads "Today".
    if (difference.days <= 0) {
        return QStringLiteral("Today");
    }
    if (difference.days == 1) {
        return QStringLiteral("Yesterday");
    }
    return QStringLiteral("%1 days ago").arg(difference.days);
}
