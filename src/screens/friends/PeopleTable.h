#pragma once

#include "platform/social/SocialPerson.h"
#include "platform/ui/TableViewDataSource.h"

#include <QList>
#include <QPixmap>
#include <QString>

namespace platform {
class TableView;
}

// One section of people from a social network, titled by a status text: each row the person's name and
// picture (a placeholder until one is set) and, where the list allows selection, a check mark that a tap
// toggles. The people checked are kept in the order they were checked.
class PeopleTable : public platform::TableViewDataSource {
public:
    static const QString cellIdentifier; // "Cell"
    // The side of a row's picture, in points.
    static constexpr int kPictureSide = 36;

    PeopleTable(platform::TableView* table, bool allowSelection);

    void setPeople(const QList<platform::social::SocialPerson>& people);
    const QList<platform::social::SocialPerson>& people() const { return people_; }
    void setStatus(const QString& status);
    QString status() const { return status_; }
    // The picture of a row from now on; the placeholder stays for a null one.
    void setPicture(int row, const QPixmap& picture);
    const QList<platform::social::SocialPerson>& selected() const { return selected_; }
    void clearSelection();

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    // The status heads the section, also when it has no rows: it is what an empty or failed list says.
    int heightForHeader(platform::TableView& table, int section) override;
    QWidget* viewForHeader(platform::TableView& table, int section) override;
    QString titleForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

private:
    bool isSelected(const platform::social::SocialPerson& person) const;

    platform::TableView* table_;
    const bool allowSelection_;
    QList<platform::social::SocialPerson> people_;
    QList<platform::social::SocialPerson> selected_;
    QList<QPixmap> pictures_;
    QString status_;
};
