/*
 * Shows a string picker of category descriptions, starting on the current category, and hands the
 * picked category to onPicked.
 */
#include "screens/rooms/CategoryPicker.h"

#include "model/ChatRoomCategory.h"
#include "platform/ui/ActionSheetStringPicker.h"

#include <QStringList>

void pickRoomCategory(const QString& title, const RecordList<ChatRoomCategory>& categories,
                      const std::shared_ptr<ChatRoomCategory>& current, QWidget* origin,
                      std::function<void(std::shared_ptr<ChatRoomCategory>)> onPicked) {
    QStringList titles;
    int initialSelection = 0;
    for (qsizetype index = 0; index < categories.size(); ++index) {
        titles.append(categories[index]->description());
        // Compares pointers, so current must be the same shared object that is in the list, not an
        // equal copy. With no match, the picker starts on row 0.
        if (categories[index] == current) {
            initialSelection = static_cast<int>(index);
        }
    }
    platform::ActionSheetStringPicker::showPickerWithTitle(
        title, titles, initialSelection,
        [categories, onPicked = std::move(onPicked)](int selectedIndex, const QString&) {
            // Rows outside the list, such as a negative one, call nothing.
            if (selectedIndex >= 0 && selectedIndex < categories.size()) {
                onPicked(categories.at(selectedIndex));
            }
        },
        nullptr, origin);
}
