/*
 * Shows the room categories in a table. The list is fetched from the backend each time the screen
 * appears and is stored in the category cache for other screens. Loading runs behind the loading
 * view, and the reply callbacks hold only a QPointer, so a screen closed in the meantime is left
 * alone. A row tap records the category and performs "segueCategoryRooms", and prepareForSegue
 * then hands that category to the room list.
 */
#include "screens/rooms/RoomCategoryVC.h"

#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoomCategory.h"
#include "model/JsonMapper.h"
#include "platform/ui/Segue.h"
#include "platform/ui/TableView.h"
#include "screens/rooms/RoomCategoryTVCell.h"
#include "screens/rooms/RoomListVC.h"

#include <QPointer>
#include <QVBoxLayout>

const QString RoomCategoryVC::storyboardID = QStringLiteral("RoomCategoryVC");

namespace {
constexpr int kRowHeight = 65;
}

void RoomCategoryVC::viewDidLoad() {
    setTitle(QStringLiteral("Categories"));
    tvCategories_ = new platform::TableView(this);
    tvCategories_->setRowHeight(kRowHeight);
    tvCategories_->registerCell(RoomCategoryTVCell::reuseIdentifier, [] { return new RoomCategoryTVCell; });
    tvCategories_->setDataSource(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvCategories_);
}

void RoomCategoryVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    // This always loads the top level, because a null category is sent as id 0.
    openCategory(nullptr);
}

void RoomCategoryVC::openCategory(std::shared_ptr<ChatRoomCategory> category) {
    showLoadingView(this);
    QPointer<RoomCategoryVC> self(this);
    ChatAPIHandler::sharedAPIClient().getCategories(
        category ? category->id().json().toVariant() : QVariant(0),
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            self->categories_ = JsonMapper::recordsFromData<ChatRoomCategory>(Utils::getDataFromObject(data));
            // The fetched list replaces the cached categories, which the room form and the room
            // list read when they load.
            CacheController::getInstance().setCategories(self->categories_);
            self->tvCategories_->reloadData();
        },
        [self](const BackendError& error) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            showAlert(self, QStringLiteral("Error"), error, QStringLiteral("OK"));
        });
    // The category is stored when the request starts, not when it returns, so it holds the
    // requested category even if the fetch fails.
    currentCategory_ = std::move(category);
}

int RoomCategoryVC::numberOfRows(platform::TableView&, int) {
    return categories_.size();
}

platform::TableViewCell* RoomCategoryVC::cellForRow(platform::TableView& table,
                                                    const platform::IndexPath& indexPath) {
    auto* cell =
        static_cast<RoomCategoryTVCell*>(table.dequeueReusableCell(RoomCategoryTVCell::reuseIdentifier));
    // at() expects the row to lie within categories_; the table is reloaded each time that list is
    // replaced.
    cell->setValue(categories_.at(indexPath.row));
    return cell;
}

int RoomCategoryVC::heightForHeader(platform::TableView&, int) {
    return 1;
}

void RoomCategoryVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    // The category is kept for prepareForSegue, which runs during performSegue and passes it to
    // the room list.
    currentSelCategory_ = categories_.at(indexPath.row);
    performSegue(QStringLiteral("segueCategoryRooms"), this);
}

void RoomCategoryVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    if (segue.identifier == QLatin1String("segueCategoryRooms")) {
        // Only a RoomListVC destination receives the category; any other destination is left as it
        // is.
        if (auto* rooms = qobject_cast<RoomListVC*>(segue.destination)) {
            rooms->setValue(currentSelCategory_);
        }
    }
}
