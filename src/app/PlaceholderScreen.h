#pragma once

#include "platform/ui/Screen.h"

class QLabel;

// The centre of the home container until the application's own screens take its place: the pattern
// background, the name of the application and the Game Center player, whom it signs in (presenting the
// sign-in screen of the player directory when there is one).
class PlaceholderScreen : public platform::Screen {
    Q_OBJECT

public:
    QString playerText() const;

protected:
    void viewDidLoad() override;

private:
    void showPlayer();

    QLabel* player_ = nullptr;
};
