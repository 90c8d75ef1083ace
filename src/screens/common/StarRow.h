#pragma once

#include <QWidget>
#include <array>

namespace platform {
class ImageView;
}

// The five stars of a host's rating, left to right: green up to the value for a value from 0 to 5, five
// white stars for any other value.
class StarRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kStarSide = 14;

    explicit StarRow(QWidget* parent = nullptr);

    // The star value of an average rating: truncated toward zero; a rating no star value can hold (not a
    // number, or beyond the range of int) gives -1, five white stars.
    static int valueForRating(float rating);

    void setStarValue(int value);
    // star(1) to star(5).
    platform::ImageView* star(int number) const { return stars_.at(number - 1); }

private:
    std::array<platform::ImageView*, 5> stars_;
};
