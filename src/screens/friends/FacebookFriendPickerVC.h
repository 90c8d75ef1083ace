#pragma once

#include "platform/social/SocialPerson.h"
#include "platform/ui/Screen.h"

#include <QList>
#include <functional>
#include <memory>

class PeopleTable;

namespace platform {
class TableView;
}

// The Facebook client's friend picker: the user's Facebook friends with check marks, "Cancel" on the left and
// "Done" on the right of its bar. Whoever shows it decides what Done and Cancel do.
class FacebookFriendPickerVC : public platform::Screen {
    Q_OBJECT

public:
    FacebookFriendPickerVC();
    ~FacebookFriendPickerVC() override;

    void setDoneBlock(std::function<void()> done) { doneBlock_ = std::move(done); }
    void setCancelBlock(std::function<void()> cancel) { cancelBlock_ = std::move(cancel); }
    // The bar's buttons.
    void done();
    void cancel();

    // Reads the friends again from Facebook.
    void loadData();
    void clearSelection();
    // The friends checked, in the order they were checked.
    QList<platform::social::SocialPerson> selection() const;
    QList<platform::social::SocialPerson> friends() const;
    platform::TableView* tableView() const { return table_; }

protected:
    void viewDidLoad() override;

private:
    std::function<void()> doneBlock_;
    std::function<void()> cancelBlock_;
    platform::TableView* table_ = nullptr;
    std::unique_ptr<PeopleTable> people_;
};
