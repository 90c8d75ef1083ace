/*
 * Turns backend JSON into ModelValue's variant and reads that variant back as an integer, a
 * boolean, text or JSON. Both JSON constructors go through fromJson, which picks the alternative
 * by JSON type: whole numbers become exact integers, and arrays or objects are kept as a JSON
 * copy. toInt, toBool and toString each test the alternatives in turn. Each ends with 0, false or
 * a null string, which is the result for an empty value and for a kept array or object. Text goes
 * through two lenient parsers that read only a leading part of it and never fail.
 */
#include "model/ModelValue.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

// Skips whitespace, reads an optional sign and then the digits, stopping at the first other
// character: "  42abc" gives 42 and "abc" gives 0. A negative number is built downward so that
// qint64's minimum can be reached exactly. A number out of range saturates to the minimum or the
// maximum.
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

// True when, after whitespace, a sign and any zeros, the next character is 1-9, Y or T in either
// case. So "007" and "yes" are true, while "00", "-0.5" and "" are false.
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

template <typename Json> ModelValue ModelValue::fromJson(const Json& json) {
    switch (json.type()) {
    case QJsonValue::Bool:
        return ModelValue(json.toBool());
    case QJsonValue::Double: {
        // JSON numbers that are whole are read as exact integers; toInteger gives its fallback for any other,
        // and the one whole number equal to that fallback is told apart by its double.
        constexpr qint64 notWhole = std::numeric_limits<qint64>::min();
        // For 2.5, toInteger returns the fallback, the double is not -2^63, and 2.5 is kept as a
        // double.
        const qint64 integer = json.toInteger(notWhole);
        if (integer != notWhole) {
            return ModelValue(integer);
        }
        const double number = json.toDouble();
        return number == static_cast<double>(notWhole) ? ModelValue(notWhole) : ModelValue(number);
    }
    case QJsonValue::String:
        return ModelValue(json.toString());
    case QJsonValue::Array:
    case QJsonValue::Object: {
        ModelValue value;
        value.m_value = QJsonValue(json);
        return value;
    }
    // Null, undefined and any other type become the empty value.
    default:
        return {};
    }
}

ModelValue::ModelValue(const QJsonValue& json) : ModelValue(fromJson(json)) {}
ModelValue::ModelValue(QJsonValueConstRef json) : ModelValue(fromJson(json)) {}

qint64 ModelValue::toInt() const {
    if (const auto* integer = std::get_if<qint64>(&m_value)) {
        return *integer;
    }
    if (const auto* number = std::get_if<double>(&m_value)) {
        // Out-of-range numbers saturate rather than overflow the conversion.
        if (std::isnan(*number)) {
            return 0;
        }
        // 2^63 is the first double past qint64's maximum, while -2^63 itself fits, hence the
        // strict comparison below. Inside the range, -2.7 truncates to -2.
        if (*number >= 0x1p63) {
            return std::numeric_limits<qint64>::max();
        }
        if (*number < -0x1p63) {
            return std::numeric_limits<qint64>::min();
        }
        return static_cast<qint64>(std::trunc(*number));
    }
    if (const auto* truth = std::get_if<bool>(&m_value)) {
        return *truth ? 1 : 0;
    }
    if (const auto* text = std::get_if<QString>(&m_value)) {
        return leadingInteger(*text);
    }
    return 0;
}

bool ModelValue::toBool() const {
    if (const auto* integer = std::get_if<qint64>(&m_value)) {
        return *integer != 0;
    }
    if (const auto* number = std::get_if<double>(&m_value)) {
        return *number != 0;
    }
    if (const auto* truth = std::get_if<bool>(&m_value)) {
        return *truth;
    }
    if (const auto* text = std::get_if<QString>(&m_value)) {
        return leadingTruth(*text);
    }
    return false;
}

QString ModelValue::toString() const {
    if (const auto* integer = std::get_if<qint64>(&m_value)) {
        return QString::number(*integer);
    }
    if (const auto* number = std::get_if<double>(&m_value)) {
        // A whole double such as 12.0 prints as "12", the same text as the integer 12. Infinities
        // fail the range test and take the general format.
        if (std::trunc(*number) == *number && std::abs(*number) < 0x1p63) {
            return QString::number(static_cast<qint64>(*number));
        }
        return QString::number(*number, 'g', QLocale::FloatingPointShortest);
    }
    if (const auto* truth = std::get_if<bool>(&m_value)) {
        return *truth ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (const auto* text = std::get_if<QString>(&m_value)) {
        return *text;
    }
    return {};
}

QJsonValue ModelValue::json() const {
    return std::visit(
        [](const auto& value) -> QJsonValue {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>) {
                return QJsonValue::Null;
            } else {
                return QJsonValue(value);
            }
        },
        m_value);
}
