#include "model/RecordReader.h"

#include <QCborMap>
#include <QJsonObject>
#include <QVarLengthArray>

// A QJsonObject is a CBOR map underneath: the map view shares its members and their order, and its keys can
// be compared without being copied out as text.
const RecordReader::Shape* RecordReader::knownShape(const QJsonObject& object) const {
    const qsizetype size = object.size();
    const QCborMap members = QCborMap::fromJsonObject(object);
    for (const Shape& shape : m_shapes) {
        if (shape.keys.size() != size) {
            continue;
        }
        const auto end = members.constEnd();
        auto key = shape.keys.cbegin();
        auto member = members.constBegin();
        while (member != end && member.key() == *key) {
            ++member;
            ++key;
        }
        if (member == end) {
            return &shape;
        }
    }
    return nullptr;
}

const RecordReader::Shape& RecordReader::learnShape(const QJsonObject& object) {
    Shape& shape = m_shapes[m_nextShape];
    m_nextShape = (m_nextShape + 1) % kShapes;
    shape.fieldAt.assign(object.size(), -1);
    // Once every member has found its field, the rest of the table cannot match.
    qsizetype unmatched = object.size();
    for (int index = 0; unmatched > 0 && index < static_cast<int>(m_fields.size()); ++index) {
        const auto found = object.constFind(m_fields[index].name);
        if (found != object.constEnd()) {
            shape.fieldAt[found - object.constBegin()] = index;
            --unmatched;
        }
    }
    const QCborMap members = QCborMap::fromJsonObject(object);
    shape.keys.clear();
    shape.keys.reserve(members.size());
    for (auto member = members.constBegin(); member != members.constEnd(); ++member) {
        shape.keys.append(QCborValue(member.key().toString()));
    }
    return shape;
}

void RecordReader::read(ModelRecord& record, const QJsonObject& object) {
    if (object.isEmpty()) {
        return;
    }
    const Shape* known = knownShape(object);
    const Shape& shape = known ? *known : learnShape(object);
    // A member may hold a record of this same class, whose reading can replace this shape meanwhile.
    const QVarLengthArray<int, 32> fieldAt(shape.fieldAt.begin(), shape.fieldAt.end());
    auto member = object.constBegin();
    for (const int index : fieldAt) {
        if (index >= 0) {
            m_fields[index].read(record, *member);
        }
        ++member;
    }
}
