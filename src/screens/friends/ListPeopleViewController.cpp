/*
 * Shows the people of the user's Google+ circles in a table through a PeopleTable data source,
 * which is made when the view loads. listPeople asks the social network client for a collection,
 * then fills the table and its status and starts the picture chain. The chain downloads one
 * picture at a time, decodes it at the row's size in device pixels and only then starts the next.
 * Done hands the checked people to the delegate and pops the screen. Every asynchronous callback
 * first checks that the list still exists.
 */
#include "screens/friends/ListPeopleViewController.h"

#include "platform/Log.h"
#include "platform/NetworkAccess.h"
#include "platform/social/SocialNetworkClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PictureDecodingQueue.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/TableView.h"
#include "screens/common/BarButtons.h"
#include "screens/friends/PeopleTable.h"

#include <QNetworkReply>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtMath>

using platform::social::SocialNetworkClient;
using platform::social::SocialPerson;

const QString ListPeopleViewController::storyboardID = QStringLiteral("ListPeopleViewController");

ListPeopleViewController::ListPeopleViewController() = default;
ListPeopleViewController::~ListPeopleViewController() = default;

void ListPeopleViewController::viewDidLoad() {
    table_ = new platform::TableView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    // PeopleTable copies allowSelection_ once and keeps it const, so setAllowSelection only has an
    // effect when it is called before the view loads.
    people_ = std::make_unique<PeopleTable>(table_, allowSelection_);
    listPeople(QStringLiteral("visible"));
    if (allowSelection_) {
        QPushButton* done = titleBarButton(QStringLiteral("Done"));
        connect(done, &QPushButton::clicked, this, &ListPeopleViewController::doneSelecting);
        navigationItem()->setRightItem(done);
    }
}

QString ListPeopleViewController::status() const {
    // Before viewDidLoad there is no table, so these accessors give an empty status and empty
    // lists.
    return people_ ? people_->status() : QString();
}

QList<SocialPerson> ListPeopleViewController::peopleList() const {
    return people_ ? people_->people() : QList<SocialPerson>();
}

QList<SocialPerson> ListPeopleViewController::selectedPeopleList() const {
    return people_ ? people_->selected() : QList<SocialPerson>();
}

void ListPeopleViewController::listPeople(const QString& collection) {
    // Emptying the table first also drops the old pictures, so the status shows above an empty
    // section while the query runs.
    people_->setPeople({});
    people_->setStatus(QStringLiteral("Loading people..."));
    QPointer<ListPeopleViewController> self(this);
    SocialNetworkClient::googlePlus().requestPeople(
        collection, [self](const QList<SocialPerson>& people, int total, const QString& error) {
            // If the list is gone by the time the reply comes, the reply is dropped.
            if (!self)
                return;
            if (!error.isEmpty()) {
                VLOG(QStringLiteral("Error: %1").arg(error));
                self->people_->setStatus(QStringLiteral("Error: %1").arg(error));
                return;
            }
            self->people_->setPeople(people);
            // The count is the client's total, not the size of the list: a total of 1 reads "1
            // person in your circles", and 5 reads "5 people in your circles".
            self->people_->setStatus(total == 1 ? QStringLiteral("1 person in your circles")
                                                : QStringLiteral("%1 people in your circles").arg(total));
            self->fetchPeopleImages(0);
        });
}

void ListPeopleViewController::fetchPeopleImages(int from) {
    const QList<SocialPerson> people = people_->people();
    int row = from;
    // Rows without a picture address are skipped. For example, from 0 with rows 0 and 1 empty, the
    // download is for row 2.
    while (row < people.size() && people.at(row).imageUrl.isEmpty())
        ++row;
    // The chain ends after the last row, or once the list is no longer on a navigation stack.
    if (row >= people.size() || !navigationController())
        return;
    // The loader of the program's pictures: its limits, and only http(s) addresses.
    QNetworkReply* reply =
        platform::RemoteImageView::loader().get(QNetworkRequest(QUrl(people.at(row).imageUrl)));
    // The reply belongs to the shared loader: it goes when it ends, also after the list has gone.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    connect(reply, &QNetworkReply::finished, this, [this, reply, row] {
        // A failed download decodes to no picture, and the next one starts all the same.
        QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        // The size is rounded up so the picture is never smaller than its label: 36 at a ratio of
        // 1.5 gives 54 pixels, and at 1.25 gives 45.
        const int side = qCeil(PeopleTable::kPictureSide * devicePixelRatioF());
        // The decoding is a child of the list: one that ends after the list has gone brings nothing.
        platform::PendingDecoding* decoding =
            platform::decodePictureLater(std::move(bytes), {side, side}, this);
        connect(decoding, &platform::PendingDecoding::decoded, this,
                [this, decoding, row](const QImage& picture) {
                    // Each decoding is deleted once it has delivered its picture, so the list does
                    // not collect finished ones.
                    decoding->deleteLater();
                    // A picture under way when the list was left still lands; the next one does not start.
                    people_->setPicture(row, QPixmap::fromImage(picture));
                    fetchPeopleImages(row + 1);
                });
    });
}

void ListPeopleViewController::doneSelecting() {
    // The delegate gets the people in the order they were checked.
    if (delegate_)
        delegate_->viewController(this, people_->selected());
    if (platform::NavigationController* navigation = navigationController())
        navigation->popScreen(true);
}
