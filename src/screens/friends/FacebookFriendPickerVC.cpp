/*
 * Hosts a PeopleTable in a full-size table view and wires the bar's Cancel and Done to the
 * caller's callbacks. loadData fills the table from the Facebook client's reply, and the accessors
 * read people and selection back. people_ exists only after viewDidLoad has run. clearSelection
 * and loadData load the view first, while selection and friends return empty lists until it is
 * loaded.
 */
#include "screens/friends/FacebookFriendPickerVC.h"

#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "screens/common/BarButtons.h"
#include "screens/friends/PeopleTable.h"

#include <QPushButton>
#include <QVBoxLayout>

using platform::social::SocialNetworkClient;
using platform::social::SocialPerson;

// Defined here, where PeopleTable is a complete type, because unique_ptr must see the full type to
// delete it.
FacebookFriendPickerVC::FacebookFriendPickerVC() = default;
FacebookFriendPickerVC::~FacebookFriendPickerVC() = default;

void FacebookFriendPickerVC::viewDidLoad() {
    table_ = new platform::TableView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    people_ = std::make_unique<PeopleTable>(table_, true);
    QPushButton* cancel = titleBarButton(QStringLiteral("Cancel"));
    QPushButton* done = titleBarButton(QStringLiteral("Done"));
    connect(cancel, &QPushButton::clicked, this, &FacebookFriendPickerVC::cancel);
    connect(done, &QPushButton::clicked, this, &FacebookFriendPickerVC::done);
    navigationItem()->setLeftItem(cancel);
    navigationItem()->setRightItem(done);
}

void FacebookFriendPickerVC::done() {
    // An unset callback makes the button do nothing.
    if (doneBlock_)
        doneBlock_();
}

void FacebookFriendPickerVC::cancel() {
    if (cancelBlock_)
        cancelBlock_();
}

void FacebookFriendPickerVC::loadData() {
    loadViewIfNeeded();
    QPointer<FacebookFriendPickerVC> self(this);
    SocialNetworkClient::facebook().requestPeople(
        QString(), [self](const QList<SocialPerson>& friends, int, const QString& error) {
            if (!self)
                return;
            self->people_->setPeople(friends);
            // An error wins over an empty list: an error shows its text, no error and no friends
            // shows "No friends found", and friends without an error clear the status.
            self->people_->setStatus(!error.isEmpty()    ? error
                                     : friends.isEmpty() ? QStringLiteral("No friends found")
                                                         : QString());
        });
}

void FacebookFriendPickerVC::clearSelection() {
    loadViewIfNeeded();
    people_->clearSelection();
}

QList<SocialPerson> FacebookFriendPickerVC::selection() const {
    return people_ ? people_->selected() : QList<SocialPerson>();
}

QList<SocialPerson> FacebookFriendPickerVC::friends() const {
    return people_ ? people_->people() : QList<SocialPerson>();
}
