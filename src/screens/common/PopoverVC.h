#pragma once

#include "platform/ui/Screen.h"
#include "screens/common/PopoverVCDelegate.h"

#include <QPointer>
#include <QPushButton>
#include <concepts>

namespace platform {
class PopoverController;
class StarRatingView;
} // namespace platform

// The content of the user actions popover: five stars to rate a user, an action button whose title the
// presenting screen chooses, and a row with "kick" and "ban". It knows nothing of users or rooms: it shows
// what it is given and reports every choice to its delegate.
class PopoverVC : public platform::Screen {
    Q_OBJECT

public:
    static const QString storyboardID; // "PopoverVC"

    // The popover's size with and without the kick and ban row.
    static constexpr int kWidth = 180;
    static constexpr int kHeightWithUserActions = 190;
    static constexpr int kHeightWithoutUserActions = 140;

    // Each setter loads the view first. 0 green, 1 brown; other values leave the background.
    void setBackground(int background);
    // 0 "Add as friend", 1 "Remove"; other values leave the title.
    void setActionButtonTitle(int title);
    // "Unban User" or "Ban User".
    void setBanButtonTitle(bool banned);
    // Takes the kick and ban row away.
    void removeActionView();
    void setRating(int rating);

    // The delegate is a screen and is held weakly.
    template <class Delegate>
    requires std::derived_from<Delegate, QObject> && std::derived_from<Delegate, PopoverVCDelegate>
    void setDelegate(Delegate* delegate) {
        loadViewIfNeeded();
        delegateObject_ = delegate;
        delegate_ = delegate;
    }

    // Shows this content in a popover container of the width and that height, with the dark-green fill,
    // pointing at the anchor (the tapped tile's picture). The container keeps itself and this content alive
    // until it is dismissed.
    platform::PopoverController* presentFromView(QWidget* anchor, int height);

    // The star control reports the rating chosen.
    void starsSelectionChanged(float rating);
    // The action of the three buttons.
    void onButtonUserAction(QObject* sender);

    platform::StarRatingView* starRating() const { return starRating_; }
    QWidget* viewUserAction() const { return viewUserAction_; }
    QPushButton* btnKickUser() const { return btnKickUser_; }
    QPushButton* btnBanUser() const { return btnBanUser_; }
    QPushButton* btnAction() const { return btnAction_; }

protected:
    void viewDidLoad() override;

private:
    PopoverVCDelegate* delegate() const { return delegateObject_ ? delegate_ : nullptr; }

    platform::StarRatingView* starRating_ = nullptr;
    QPointer<QWidget> viewUserAction_;
    QPointer<QPushButton> btnKickUser_;
    QPointer<QPushButton> btnBanUser_;
    QPushButton* btnAction_ = nullptr;
    QPointer<QObject> delegateObject_;
    PopoverVCDelegate* delegate_ = nullptr;
};
