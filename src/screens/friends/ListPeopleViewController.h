#pragma once

#include "platform/social/SocialPerson.h"
#include "platform/ui/Screen.h"

#include <QList>
#include <QPointer>
#include <memory>

class ListPeopleViewController;
class PeopleTable;

namespace platform {
class TableView;
}

// Learns the people checked in the Google+ people list when the user taps Done.
class ListPeopleViewControllerDelegate {
public:
    virtual ~ListPeopleViewControllerDelegate() = default;
    virtual void viewController(ListPeopleViewController* picker,
                                const QList<platform::social::SocialPerson>& didPickPeople) = 0;
};

// The people of the user's Google+ circles, with their pictures; with selection allowed, the user checks
// people and hands them to the delegate with Done. The list's one section is titled by its status:
// "Loading people...", the count of people, or the error of the query.
class ListPeopleViewController : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "ListPeopleViewController"

    ListPeopleViewController();
    ~ListPeopleViewController() override;

    void setDelegate(ListPeopleViewControllerDelegate* delegate) { delegate_ = delegate; }
    void setAllowSelection(bool allow) { allowSelection_ = allow; }
    bool allowSelection() const { return allowSelection_; }

    void listPeople(const QString& collection);
    void doneSelecting();

    QString status() const;
    QList<platform::social::SocialPerson> peopleList() const;
    QList<platform::social::SocialPerson> selectedPeopleList() const;
    platform::TableView* tableView() const { return table_; }

protected:
    void viewDidLoad() override;

private:
    // One picture after another, until the list leaves the navigation stack.
    void fetchPeopleImages(int from);

    ListPeopleViewControllerDelegate* delegate_ = nullptr;
    bool allowSelection_ = false;
    platform::TableView* table_ = nullptr;
    std::unique_ptr<PeopleTable> people_;
};
