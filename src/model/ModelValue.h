#pragma once

#include <QJsonValue>
#include <QString>
#include <variant>

// The value of a number-typed record field, kept as the backend sent it: a number, a boolean, or text such as
// "12". Readers take its integer, boolean or text value, so the text "12" and the number 12 read alike.
// Scalars are held as plain values, so a record list of thousands of rooms costs no JSON container per field.
class ModelValue {
public:
    ModelValue() = default;
    ModelValue(const QJsonValue& json);
    ModelValue(QJsonValueConstRef json);
    ModelValue(int value) : m_value(qint64{value}) {}
    ModelValue(qint64 value) : m_value(value) {}
    ModelValue(double value) : m_value(value) {}
    ModelValue(bool value) : m_value(value) {}
    ModelValue(const QString& value) : m_value(value) {}
    ModelValue(const char* value) : m_value(QString::fromUtf8(value)) {}

    // Empty: the key was absent or null.
    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }

    // A number truncated toward zero; a boolean as 1 or 0; text by its leading decimal number, or 0.
    qint64 toInt() const;
    // A number other than 0; text that starts with a digit 1-9, "Y" or "T" after optional zeros and sign.
    bool toBool() const;
    // Text as it is; a number in its shortest decimal form; a boolean as "1" or "0"; a null text when empty.
    QString toString() const;

    // The value as JSON: null when empty.
    QJsonValue json() const;

private:
    template <typename Json> static ModelValue fromJson(const Json& json);

    // Integers stay exact beyond the 53 bits a double holds; an array or object the backend sent where a
    // scalar belongs is kept as it came.
    std::variant<std::monostate, qint64, double, bool, QString, QJsonValue> m_value;
};
