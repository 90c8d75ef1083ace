/*
 * Lays out five fixed-size star icons in a row and picks each one's image from a whole-star value.
 */
#include "screens/common/StarRow.h"

#include "platform/ui/ImageView.h"
#include "screens/common/ListControls.h"

#include <QHBoxLayout>
#include <cmath>
#include <limits>

StarRow::StarRow(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (auto& star : stars_) {
        star = iconView(this, kStarSide);
        layout->addWidget(star);
    }
    layout->addStretch(1);
}

int StarRow::valueForRating(float rating) {
    const double truncated = std::trunc(static_cast<double>(rating));
    // The range test is negated so that NaN, which fails every comparison, also returns -1; 3.7
    // gives 3, -0.5 gives 0 and 1e10 gives -1.
    if (!(truncated >= std::numeric_limits<int>::min() && truncated <= std::numeric_limits<int>::max())) {
        return -1;
    }
    return static_cast<int>(truncated);
}

void StarRow::setStarValue(int value) {
    const bool inRange = value >= 0 && value <= 5;
    for (int number = 1; number <= 5; ++number) {
        if (!inRange) {
            star(number)->setImageName(QStringLiteral("star_white.png"));
        } else {
            // For the value 3, stars 1 to 3 are on and stars 4 and 5 are off.
            star(number)->setImageName(number <= value ? QStringLiteral("star_green_on.png")
                                                       : QStringLiteral("star_green_off.png"));
        }
    }
}
