#pragma once

#include "model/ModelRecord.h"

#include <QCborValue>
#include <QList>
#include <array>
#include <vector>

class QJsonObject;

// Fills records of one class from JSON objects through the class's field table. Finding a key in a parsed
// object is a search of its keys, which costs more than the rest of the mapping together; but the objects of
// one class in a reply mostly carry the same keys. So the reader remembers the key sets (shapes) it has met
// and which field each member feeds: an object whose keys equal a known shape, member by member, is read
// without any search. Readers keep state, so each thread has its own (see JsonMapper::recordFromJson).
class RecordReader {
public:
    explicit RecordReader(const RecordFields& fields) : m_fields(fields) {}
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    void read(ModelRecord& record, const QJsonObject& object);

private:
    struct Shape {
        // The object's keys in member order, held in the reader's own storage rather than the document's.
        QList<QCborValue> keys;
        // For each member, the index of the field it fills, or -1 for a key that names no property.
        std::vector<int> fieldAt;
    };

    const Shape* knownShape(const QJsonObject& object) const;
    const Shape& learnShape(const QJsonObject& object);

    // A handful covers the variants of one class in a reply (a room with or without its server).
    static constexpr int kShapes = 4;

    const RecordFields& m_fields;
    std::array<Shape, kShapes> m_shapes;
    int m_nextShape = 0;
};
