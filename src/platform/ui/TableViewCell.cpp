/*
 * Defines the constructor, which stores the reuse identifier that TableView reads back.
 */
#include "platform/ui/TableViewCell.h"

namespace platform {

TableViewCell::TableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier) {}

} // namespace platform
