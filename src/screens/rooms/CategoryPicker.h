#pragma once

#include "model/ModelRecord.h"

#include <QString>
#include <functional>
#include <memory>

class ChatRoomCategory;
class QWidget;

// The string picker over room categories by their descriptions, starting on the current one. onPicked gets
// the category chosen; nothing is called when the picker is cancelled.
void pickRoomCategory(const QString& title, const RecordList<ChatRoomCategory>& categories,
                      const std::shared_ptr<ChatRoomCategory>& current, QWidget* origin,
                      std::function<void(std::shared_ptr<ChatRoomCategory>)> onPicked);
