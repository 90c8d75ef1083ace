/*
 * Builds the servers screen in one of two variants, chosen by serverType_; that value must be set
 * before the view loads, because the title and the privacy row's visibility are read here. The
 * table registers both cell types and has a header with two rows of tabs, game type and privacy,
 * plus a pull-to-refresh strip. initButtons and onButtonClicked set the tab flags, and
 * updateButtons paints them. Each reply passes through showRooms, which stores the list and
 * applies the current search again. While searchResults_ is set, the table shows it instead of
 * chatRooms_.
 */
#include "screens/servers/JoinServersVC.h"

#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "screens/common/BarButtons.h"
#include "screens/common/ListControls.h"
#include "screens/common/RoomLists.h"
#include "screens/servers/HostedTVCell.h"
#include "screens/servers/ServerTVCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

const QString JoinServersVC::storyboardID = QStringLiteral("JoinServersVC");
const QString JoinServersVC::userServer = QStringLiteral("userServer");
const QString JoinServersVC::hostedServer = QStringLiteral("hostedServer");

namespace {

constexpr int kRowHeight = 91;
constexpr int kHeaderHeight = 53;

} // namespace

void JoinServersVC::viewDidLoad() {
    // A serverType_ that is neither value leaves the title unset.
    if (serverType_ == userServer) {
        setTitle(QStringLiteral("Join Server"));
    } else if (serverType_ == hostedServer) {
        setTitle(QStringLiteral("Join Pocketmine"));
    }
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));

    barBtnNewRoom_ = imageBarButton(QStringLiteral("icon_search.png"));
    connect(barBtnNewRoom_, &QPushButton::clicked, this, [this] { searchButtonClicked(); });
    navigationItem()->setRightItem(barBtnNewRoom_);

    searchBar_ = new platform::SearchBar(this);
    searchBar_->setTintColor(Utils::appWideColorGreen());
    searchBar_->hide();
    connect(searchBar_, &platform::SearchBar::textChanged, this,
            [this](const QString& text) { searchTextChanged(text); });
    connect(searchBar_, &platform::SearchBar::cancelButtonClicked, this,
            [this] { searchBarCancelButtonClicked(); });

    tvRooms_ = new platform::TableView(this);
    tvRooms_->setRowHeight(kRowHeight);
    tvRooms_->registerCell(ServerTVCell::reuseIdentifier, [] { return new ServerTVCell; });
    tvRooms_->registerCell(HostedTVCell::reuseIdentifier, [] { return new HostedTVCell; });
    tvRooms_->setDataSource(this);
    // The header and the refresh control attach to tvRooms_, so both must be built after it.
    buildHeader();
    buildRefreshControl();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar_);
    layout->addWidget(tvRooms_, 1);

    // initButtons paints the tab buttons made by buildHeader, so it must run after it.
    initButtons();
    // With no search set, shownRooms returns chatRooms_.
    searchResults_.reset();
}

void JoinServersVC::buildHeader() {
    viewHeader_ = new QWidget;
    // The header has a fixed height of 53. The stretch added below keeps both rows at its top.
    viewHeader_->setFixedHeight(kHeaderHeight);
    const auto onTab = [this](QObject* sender) { onButtonClicked(sender); };
    btnAll_ = tabButton(viewHeader_, QStringLiteral("All"), onTab);
    btnSurvival_ = tabButton(viewHeader_, QStringLiteral("Survival"), onTab);
    btnCreative_ = tabButton(viewHeader_, QStringLiteral("Creative"), onTab);
    btnPublic_ = tabButton(viewHeader_, QStringLiteral("Public"), onTab);
    btnPrivate_ = tabButton(viewHeader_, QStringLiteral("Private"), onTab);
    btnFriends_ = tabButton(viewHeader_, QStringLiteral("Friends"), onTab);
    auto* gameTypes = new QHBoxLayout;
    auto* privacies = new QHBoxLayout;
    for (QPushButton* tab : {btnAll_, btnSurvival_, btnCreative_}) {
        gameTypes->addWidget(tab);
    }
    for (QPushButton* tab : {btnPublic_, btnPrivate_, btnFriends_}) {
        privacies->addWidget(tab);
        // PocketMine servers are all public.
        tab->setVisible(serverType_ != hostedServer);
    }
    auto* rows = new QVBoxLayout(viewHeader_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(1);
    rows->addLayout(gameTypes);
    rows->addLayout(privacies);
    rows->addStretch(1);
    tvRooms_->setTableHeaderView(viewHeader_);
}

void JoinServersVC::buildRefreshControl() {
    refreshControl_ = new platform::RefreshControl;
    platform::ImageStore::setBackgroundPattern(refreshControl_, QStringLiteral("subtlenet2.png"));
    auto* label = new QLabel(QStringLiteral("Pull down to refresh servers list"), refreshControl_);
    label->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 17));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(24);
    auto* arrow = new platform::ImageView(refreshControl_);
    arrow->setFixedSize(20, 12);
    arrow->setImageName(QStringLiteral("refreshArrow"));
    auto* strip = new QVBoxLayout(refreshControl_);
    strip->setContentsMargins(0, 6, 0, 0);
    strip->setSpacing(1);
    strip->addWidget(label);
    strip->addWidget(arrow, 0, Qt::AlignHCenter);
    strip->addStretch(1);
    // A pull calls refreshTable, which closes the pull indicator before reloading.
    connect(refreshControl_, &platform::RefreshControl::refreshRequested, this, [this] { refreshTable(); });
    tvRooms_->setRefreshControl(refreshControl_);
}

void JoinServersVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    // The list reloads on every appearance, not only the first.
    refreshView();
}

void JoinServersVC::initButtons() {
    isAll_ = true;
    // Both rows return to their first tab: All and Public.
    isSurvival_ = isCreative_ = false;
    isPublic_ = true;
    isPrivate_ = isFriends_ = false;
    updateButtons();
}

void JoinServersVC::updateButtons() {
    const QColor selected = Utils::appWideColorGreen();
    // The first true flag picks the highlighted tab. If neither isAll_ nor isSurvival_ is set,
    // Creative is painted, so the flags must keep exactly one true per row.
    paintTabs({btnAll_, btnSurvival_, btnCreative_},
              isAll_        ? btnAll_
              : isSurvival_ ? btnSurvival_
                            : btnCreative_,
              selected);
    paintTabs({btnPublic_, btnPrivate_, btnFriends_},
              isPublic_    ? btnPublic_
              : isPrivate_ ? btnPrivate_
                           : btnFriends_,
              selected);
}

void JoinServersVC::onButtonClicked(QObject* sender) {
    // A tap changes only its own row; the flags of the other row stay as they were.
    const bool gameTypeTab = sender == btnAll_ || sender == btnSurvival_ || sender == btnCreative_;
    const bool privacyTab = sender == btnPublic_ || sender == btnPrivate_ || sender == btnFriends_;
    if (gameTypeTab) {
        isAll_ = sender == btnAll_;
        isSurvival_ = sender == btnSurvival_;
        isCreative_ = sender == btnCreative_;
    } else if (privacyTab) {
        isPublic_ = sender == btnPublic_;
        isPrivate_ = sender == btnPrivate_;
        isFriends_ = sender == btnFriends_;
    }
    // A sender that is not a tab skips the repaint but still reloads.
    if (gameTypeTab || privacyTab) {
        updateButtons();
    }
    refreshView();
}

void JoinServersVC::refreshTable() {
    // The pull indicator closes right away rather than when the reply arrives.
    refreshControl_->endRefreshing();
    refreshView();
}

void JoinServersVC::searchButtonClicked() {
    searchBar_->show();
    // There is no search display controller here. The textChanged connection filters the main
    // table directly.
    searchBar_->becomeFirstResponder();
}

void JoinServersVC::showRooms(RecordList<ChatRoom> rooms) {
    chatRooms_ = std::move(rooms);
    // Results of the list before would show rooms that are gone, or their old counts, and a tap would join
    // a room the list no longer has.
    searchTextChanged(searchBar_->text());
}

void JoinServersVC::searchTextChanged(const QString& text) {
    // Empty text means no search. Clearing the field resets the results, and the full list
    // returns.
    if (text.isEmpty()) {
        searchResults_.reset();
    } else {
        // The filter always starts from chatRooms_, not from the previous results. Deleting
        // letters therefore widens the matches again.
        searchResults_ = roomsMatchingTopic(chatRooms_, text);
    }
    tvRooms_->reloadData();
}

void JoinServersVC::searchBarCancelButtonClicked() {
    searchBar_->hide();
    // The results are cleared so the table goes back to the full list.
    searchResults_.reset();
    tvRooms_->reloadData();
}

const RecordList<ChatRoom>& JoinServersVC::shownRooms() const {
    // A set but empty result list shows zero rows, not the full list. For example, a topic that
    // matches nothing leaves the table empty.
    return searchResults_ ? *searchResults_ : chatRooms_;
}

int JoinServersVC::numberOfRows(platform::TableView&, int) {
    return shownRooms().size();
}

platform::TableViewCell* JoinServersVC::cellForRow(platform::TableView& table,
                                                   const platform::IndexPath& indexPath) {
    const std::shared_ptr<ChatRoom>& room = shownRooms().at(indexPath.row);
    // Only hostedServer uses HostedTVCell. userServer and any other value use ServerTVCell.
    if (serverType_ == hostedServer) {
        auto* cell = static_cast<HostedTVCell*>(table.dequeueReusableCell(HostedTVCell::reuseIdentifier));
        cell->setValue(room);
        return cell;
    }
    auto* cell = static_cast<ServerTVCell*>(table.dequeueReusableCell(ServerTVCell::reuseIdentifier));
    cell->setValue(room);
    return cell;
}

int JoinServersVC::heightForHeader(platform::TableView&, int) {
    // Every section gets a header 1 pixel high.
    return 1;
}
