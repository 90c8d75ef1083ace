/*
 * Serves a single-section table of people from a social network. The people, their pictures by row
 * and the checked people are kept in separate lists, and each setter reloads the whole table. A
 * checked person is matched by id, so a check survives as long as the person's id does. The status
 * text titles the section and hides it when empty.
 */
#include "screens/friends/PeopleTable.h"

#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QHBoxLayout>
#include <QLabel>

using platform::social::SocialPerson;

const QString PeopleTable::cellIdentifier = QStringLiteral("Cell");

namespace {

constexpr int kHeaderHeight = 32;
constexpr int kHeaderIndent = 12;

// A row in the default style: picture, name and the check mark accessory.
class PersonCell : public platform::TableViewCell {
public:
    PersonCell() : platform::TableViewCell(PeopleTable::cellIdentifier) {
        setSelectionStyle(SelectionStyle::None);
        picture = new QLabel(this);
        picture->setFixedSize(PeopleTable::kPictureSide, PeopleTable::kPictureSide);
        picture->setScaledContents(true);
        name = new platform::ElidedLabel(this);
        check = new QLabel(this);
        check->setFixedWidth(20);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 4, 12, 4);
        layout->addWidget(picture);
        layout->addWidget(name, 1);
        layout->addWidget(check);
    }

    QLabel* picture;
    QLabel* name;
    QLabel* check;
};

} // namespace

PeopleTable::PeopleTable(platform::TableView* table, bool allowSelection)
    : table_(table), allowSelection_(allowSelection) {
    // cellForRow casts dequeued cells to PersonCell, which holds only because this factory is
    // registered under the same identifier.
    table_->registerCell(cellIdentifier, [] { return new PersonCell; });
    table_->setDataSource(this);
}

void PeopleTable::setPeople(const QList<SocialPerson>& people) {
    people_ = people;
    // Pictures are indexed by row, so they are dropped with the list they belonged to.
    pictures_.clear();
    table_->reloadData();
}

void PeopleTable::setStatus(const QString& status) {
    status_ = status;
    table_->reloadData();
}

void PeopleTable::setPicture(int row, const QPixmap& picture) {
    if (row < 0 || row >= people_.size())
        return;
    // The list grows with null pixmaps up to the row. Setting row 3 on an empty list makes four
    // entries, and rows 0 to 2 keep the placeholder.
    while (pictures_.size() <= row)
        pictures_.append(QPixmap());
    pictures_[row] = picture;
    table_->reloadData();
}

void PeopleTable::clearSelection() {
    selected_.clear();
    table_->reloadData();
}

bool PeopleTable::isSelected(const SocialPerson& person) const {
    return std::any_of(selected_.begin(), selected_.end(),
                       [&](const SocialPerson& checked) { return checked.id == person.id; });
}

int PeopleTable::numberOfRows(platform::TableView&, int) {
    return int(people_.size());
}

platform::TableViewCell* PeopleTable::cellForRow(platform::TableView& table,
                                                 const platform::IndexPath& indexPath) {
    auto* cell = static_cast<PersonCell*>(table.dequeueReusableCell(cellIdentifier));
    // A row past the people gets a cell as it was dequeued, with nothing filled in.
    if (indexPath.row >= people_.size())
        return cell;
    const SocialPerson& person = people_.at(indexPath.row);
    cell->name->setText(person.name);
    // A row without an entry, or with a null one, shows icon_user.jpeg.
    const QPixmap picture = indexPath.row < pictures_.size() ? pictures_.at(indexPath.row) : QPixmap();
    cell->picture->setPixmap(picture.isNull() ? platform::ImageStore::image(QStringLiteral("icon_user.jpeg"))
                                              : picture);
    cell->check->setText(allowSelection_ && isSelected(person) ? QStringLiteral("\u2713") : QString());
    return cell;
}

int PeopleTable::heightForHeader(platform::TableView&, int) {
    // A height of 0 hides the header while the status is empty.
    return status_.isEmpty() ? 0 : kHeaderHeight;
}

QWidget* PeopleTable::viewForHeader(platform::TableView& table, int section) {
    auto* title = new QLabel(titleForHeader(table, section));
    title->setIndent(kHeaderIndent);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setForegroundRole(QPalette::PlaceholderText);
    return title;
}

QString PeopleTable::titleForHeader(platform::TableView&, int) {
    return status_;
}

void PeopleTable::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
    if (!allowSelection_ || indexPath.row >= people_.size())
        return;
    const SocialPerson& person = people_.at(indexPath.row);
    // A tap toggles the person's check. Removal drops every entry with that id, and a new check
    // goes to the end, which keeps the order of checking.
    if (isSelected(person))
        selected_.removeIf([&](const SocialPerson& checked) { return checked.id == person.id; });
    else
        selected_.append(person);
    table.reloadData();
}
