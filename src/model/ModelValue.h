#pragma once

#include <QJsonValue>
#include <QString>

// The value of a number-typed record field, kept as the backend sent it: a number, a boolean, or text such as
// "12". Readers take its integer, boolean or text value, so the text "12" and the number 12 read alike.
class ModelValue {
public:
    ModelValue() = default;
    ModelValue(const QJsonValue& json) : m_json(json) {}
    ModelValue(int value) : m_json(value) {}
    ModelValue(qint64 value) : m_json(value) {}
    ModelValue(double value) : m_json(value) {}
    ModelValue(bool value) : m_json(value) {}
    ModelValue(const QString& value) : m_json(value) {}
    ModelValue(const char* value) : m_json(QString::fromUtf8(value)) {}

    // Empty: the key was absent or null.
    bool isEmpty() const { return m_json.isNull() || m_json.isUndefined(); }

    // A number truncated toward zero; a boolean as 1 or 0; text by its leading decimal number, or 0.
    qint64 toInt() const;
    // A number other than 0; text that starts with a digit 1-9, "Y" or "T" after optional zeros and sign.
    bool toBool() const;
    // Text as it is; a number in its shortest decimal form; a boolean as "1" or "0"; a null text when empty.
    QString toString() const;

    const QJsonValue& json() const { return m_json; }

private:
    QJsonValue m_json{QJsonValue::Null};
};
