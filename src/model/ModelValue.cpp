#include "model/ModelValue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

qint64 leadingInteger(const QString& text) {
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const int digit = text.at(i).unicode() - u'0';
        if (negative) {
            if (value < (min + digit) / 10) {
                return min;
            }
            value = value * 10 - digit;
        } else {
            if (value > (max - digit) / 10) {
                return max;
            }
            value = value * 10 + digit;
        }
    }
    return value;
}

bool leadingTruth(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        ++i;
    }
    while (i < text.size() && text.at(i) == u'0') {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    const QChar c = text.at(i);
    return (c >= u'1' && c <= u'9') || c == u'Y' || c == u'y' || c == u'T' || c == u't';
}

} // namespace

qint64 ModelValue::toInt() const {
    switch (m_json.type()) {
    case QJsonValue::Bool:
        return m_json.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        const double number = m_json.toDouble();
        // Out-of-range numbers saturate rather than overflow the conversion.
        if (number >= 0x1p63) {
            return std::numeric_limits<qint64>::max();
        }
        if (number < -0x1p63) {
            return std::numeric_limits<qint64>::min();
        }
        return m_json.toInteger(static_cast<qint64>(std::trunc(number)));
    }
    case QJsonValue::String:
        return leadingInteger(m_json.toString());
    default:
        return 0;
    }
}

bool ModelValue::toBool() const {
    switch (m_json.type()) {
    case QJsonValue::Bool:
        return m_json.toBool();
    case QJsonValue::Double:
        return m_json.toDouble() != 0;
    case QJsonValue::String:
        return leadingTruth(m_json.toString());
    default:
        return false;
    }
}

QString ModelValue::toString() const {
    switch (m_json.type()) {
    case QJsonValue::Bool:
        return m_json.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double number = m_json.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 0x1p63) {
            return QString::number(m_json.toInteger(static_cast<qint64>(number)));
        }
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return m_json.toString();
    default:
        return {};
    }
}
