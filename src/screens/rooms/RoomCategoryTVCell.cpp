/*
 * Builds the category row as a two-column grid, with the title above the description on the left
 * and the room count spanning both lines on the right, then fills those labels from a category
 * record it keeps for currentCategory().
 */
#include "screens/rooms/RoomCategoryTVCell.h"

#include "model/ChatRoomCategory.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "screens/common/RoomLists.h"

#include <QGridLayout>
#include <QLabel>

// The category screen registers and dequeues cells under this identifier, so it casts the cells it
// gets back to this class.
const QString RoomCategoryTVCell::reuseIdentifier = QStringLiteral("CategoryTVCell");

RoomCategoryTVCell::RoomCategoryTVCell()
    : platform::TableViewCell(reuseIdentifier), lblTitle_(new platform::ElidedLabel(this)),
      lblDescription_(new platform::ElidedLabel(this)), lblRoomCount_(new QLabel(this)) {
    // A tap leaves no highlight on the row.
    setSelectionStyle(SelectionStyle::None);
    lblTitle_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    lblDescription_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    lblRoomCount_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    lblRoomCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kRowContentMargins);
    layout->addWidget(lblTitle_, 0, 0);
    layout->addWidget(lblDescription_, 1, 0);
    // The count spans rows 0 and 1 of column 1, so it stays beside both text lines, while column 0
    // takes all the spare width.
    layout->addWidget(lblRoomCount_, 0, 1, 2, 1);
    layout->setColumnStretch(0, 1);
}

void RoomCategoryTVCell::setValue(std::shared_ptr<ChatRoomCategory> category) {
    // The category is dereferenced right after it is stored, so callers must pass a non-null one.
    currentCategory_ = std::move(category);
    lblTitle_->setText(currentCategory_->title());
    lblDescription_->setText(currentCategory_->desc());
    lblRoomCount_->setText(currentCategory_->room_count().toString());
}
