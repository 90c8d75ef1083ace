#pragma once

#include "model/ModelRecord.h"
#include "model/RecordReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <memory>

// Fills records from the backend's JSON and writes them back, by property name through each record's field
// table (R::fields()). Keys that name no property are ignored; absent keys leave the property empty.
namespace JsonMapper {

// Dates travel as "yyyy-MM-dd'T'HH:mm:ss.SSSZ" in UTC; text that does not parse gives an invalid date.
QDateTime parseDate(QStringView text);
QString formatDate(const QDateTime& date);

template <typename R> std::shared_ptr<R> recordFromJson(const QJsonObject& object);
template <typename R> QJsonObject jsonFromRecord(const R& record);

// How one property type is read from a JSON value and written back (Undefined for an empty property). Values
// are read in place from the parsed document, so nothing but the property's own value is copied.
template <typename T> struct Codec;

template <> struct Codec<ModelValue> {
    static ModelValue read(QJsonValueConstRef json) { return ModelValue(json); }
    static QJsonValue write(const ModelValue& value) {
        return value.isEmpty() ? QJsonValue(QJsonValue::Undefined) : value.json();
    }
};

template <> struct Codec<QString> {
    static QString read(QJsonValueConstRef json) {
        return json.isString() ? json.toString() : ModelValue(json).toString();
    }
    static QJsonValue write(const QString& value) {
        return value.isNull() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(value);
    }
};

template <> struct Codec<bool> {
    static bool read(QJsonValueConstRef json) { return ModelValue(json).toBool(); }
    static QJsonValue write(bool value) { return value; }
};

template <> struct Codec<QDateTime> {
    static QDateTime read(QJsonValueConstRef json) { return parseDate(json.toString()); }
    static QJsonValue write(const QDateTime& value) {
        return value.isValid() ? QJsonValue(formatDate(value)) : QJsonValue(QJsonValue::Undefined);
    }
};

template <> struct Codec<QByteArray> {
    static QByteArray read(QJsonValueConstRef json) {
        auto decoded = QByteArray::fromBase64Encoding(json.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? *decoded : QByteArray();
    }
    static QJsonValue write(const QByteArray& value) {
        return value.isNull() ? QJsonValue(QJsonValue::Undefined)
                              : QJsonValue(QString::fromLatin1(value.toBase64()));
    }
};

// A list of texts keeps text and number elements as text; an element of another kind is not a text.
template <> struct Codec<QStringList> {
    static QStringList read(QJsonValueConstRef json) {
        QStringList list;
        for (const QJsonValue& element : json.toArray()) {
            if (element.isString() || element.isDouble() || element.isBool()) {
                list.append(ModelValue(element).toString());
            }
        }
        return list;
    }
    static QJsonValue write(const QStringList& value) {
        return value.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                               : QJsonValue(QJsonArray::fromStringList(value));
    }
};

// A JSON object becomes a record of the property's declared class.
template <typename R> struct Codec<std::shared_ptr<R>> {
    static std::shared_ptr<R> read(QJsonValueConstRef json) {
        return json.isObject() ? recordFromJson<R>(json.toObject()) : nullptr;
    }
    static QJsonValue write(const std::shared_ptr<R>& value) {
        return value ? QJsonValue(jsonFromRecord(*value)) : QJsonValue(QJsonValue::Undefined);
    }
};

// A list property holds records of its declared element class; only object elements can be such records.
template <typename R> struct Codec<RecordList<R>> {
    static RecordList<R> read(QJsonValueConstRef json) {
        return json.isArray() ? read(json.toArray()) : RecordList<R>();
    }
    static RecordList<R> read(const QJsonArray& array) {
        RecordList<R> list;
        list.reserve(array.size());
        for (const QJsonValueConstRef element : array) {
            if (element.isObject()) {
                list.append(recordFromJson<R>(element.toObject()));
            }
        }
        return list;
    }
    static QJsonValue write(const RecordList<R>& value) {
        if (value.isEmpty()) {
            return QJsonValue::Undefined;
        }
        QJsonArray array;
        for (const std::shared_ptr<R>& element : value) {
            array.append(element ? QJsonValue(jsonFromRecord(*element)) : QJsonValue());
        }
        return array;
    }
};

template <typename> struct PropertyMember;
template <typename Owner, typename T> struct PropertyMember<Property<T> Owner::*> {
    using OwnerType = Owner;
    using ValueType = T;
};

// One entry of a field table: field<&ChatUser::alias>("alias").
template <auto member> RecordField field(const char* name) {
    using Owner = typename PropertyMember<decltype(member)>::OwnerType;
    using Value = typename PropertyMember<decltype(member)>::ValueType;
    return {QLatin1StringView(name),
            [](ModelRecord& record, QJsonValueConstRef json) {
                (static_cast<Owner&>(record).*member).initialize(Codec<Value>::read(json));
            },
            [](const ModelRecord& record) {
                return Codec<Value>::write((static_cast<const Owner&>(record).*member)());
            }};
}

// A derived class's table: its base class's fields followed by its own.
inline RecordFields withBase(const RecordFields& base, std::initializer_list<RecordField> own) {
    RecordFields all = base;
    all.insert(all.end(), own);
    return all;
}

template <typename R> std::shared_ptr<R> recordFromJson(const QJsonObject& object) {
    auto record = std::make_shared<R>();
    thread_local RecordReader reader(R::fields());
    reader.read(*record, object);
    return record;
}

template <typename R> QJsonObject jsonFromRecord(const R& record) {
    QJsonObject object;
    for (const RecordField& field : R::fields()) {
        const QJsonValue value = field.write(record);
        if (!value.isUndefined()) {
            object.insert(field.name, value);
        }
    }
    return object;
}

// An array reads as one record per object element.
template <typename R> RecordList<R> recordsFromJson(const QJsonArray& array) {
    return Codec<RecordList<R>>::read(array);
}

// JSON data holding an object reads as one record; anything else as none.
template <typename R> std::shared_ptr<R> recordFromData(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    return document.isObject() ? recordFromJson<R>(document.object()) : nullptr;
}

// JSON data holding an array reads as a list of records; anything else as an empty list.
template <typename R> RecordList<R> recordsFromData(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    return document.isArray() ? recordsFromJson<R>(document.array()) : RecordList<R>();
}

// The record as pretty-printed UTF-8 JSON text, empty properties left out.
template <typename R> QByteArray dataFromRecord(const R& record) {
    return QJsonDocument(jsonFromRecord(record)).toJson(QJsonDocument::Indented);
}

} // namespace JsonMapper
