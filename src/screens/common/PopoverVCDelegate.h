#pragma once

// What the user chose in the user actions popover.
class PopoverVCDelegate {
public:
    virtual ~PopoverVCDelegate() = default;
    // The finger left the stars: the number of stars chosen, 0 to 5.
    virtual void onRatingSet(int rating) = 0;
    virtual void onKickUser() = 0;
    virtual void onBanUser() = 0;
    // The action button ("Add as friend" or "Remove").
    virtual void onAction() = 0;
};
