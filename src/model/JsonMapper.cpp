#include "model/JsonMapper.h"

#include <optional>

namespace {

// The value of count ASCII digits at position, or -1 when any of them is not a digit.
int digitsAt(QStringView text, qsizetype position, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[position + i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The offset from UTC of a date text's zone: "Z", "+hhmm" or "+hh:mm" (either sign); nothing when malformed.
std::optional<int> offsetSeconds(QStringView zone) {
    if (zone == u"Z") {
        return 0;
    }
    if ((zone.size() != 5 && zone.size() != 6) || (zone[0] != u'+' && zone[0] != u'-') ||
        (zone.size() == 6 && zone[3] != u':')) {
        return std::nullopt;
    }
    const int hours = digitsAt(zone, 1, 2);
    const int minutes = digitsAt(zone, zone.size() - 2, 2);
    if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    return (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
}

} // namespace

namespace JsonMapper {

// Read by position rather than by a regular expression: a room list carries thousands of these.
QDateTime parseDate(QStringView text) {
    // yyyy-MM-ddTHH:mm:ss.SSS and at least one zone character.
    constexpr qsizetype kZoneOffset = 23;
    if (text.size() <= kZoneOffset || text[4] != u'-' || text[7] != u'-' || text[10] != u'T' ||
        text[13] != u':' || text[16] != u':' || text[19] != u'.') {
        return {};
    }
    const std::optional<int> offset = offsetSeconds(text.mid(kZoneOffset));
    const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
    const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2),
                     digitsAt(text, 20, 3));
    if (!offset || digitsAt(text, 0, 4) < 0 || !date.isValid() || !time.isValid()) {
        return {};
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-*offset);
}

QString formatDate(const QDateTime& date) {
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QStringLiteral("+0000");
}

} // namespace JsonMapper
