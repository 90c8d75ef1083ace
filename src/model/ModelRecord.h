#pragma once

#include "model/ModelValue.h"
#include "model/Property.h"

#include <QLatin1StringView>
#include <QList>
#include <memory>
#include <vector>

class ModelRecord;
class QJsonValue;
class QJsonValueConstRef;

// One property of a record as the JSON mapper sees it: its JSON key and how the value goes in and out.
struct RecordField {
    QLatin1StringView name;
    void (*read)(ModelRecord& record, QJsonValueConstRef value);
    // Undefined when the property is empty, so that it is left out of the written object.
    QJsonValue (*write)(const ModelRecord& record);
};

// The field table of a record class: every property the mapper reads and writes, the base class's first.
using RecordFields = std::vector<RecordField>;

// Records are shared between the queue that fills them and the screens that read them.
template <typename R> using RecordList = QList<std::shared_ptr<R>>;

// The base of every record the backend's JSON fills. Records have identity: they are shared, never copied.
class ModelRecord {
public:
    ModelRecord(const ModelRecord&) = delete;
    ModelRecord& operator=(const ModelRecord&) = delete;

protected:
    ModelRecord() = default;
    ~ModelRecord() = default;
};
