/*
 * Draws maxRating stars, each taking an equal share of the width between the margins and drawn as
 * a square that fits both that share and the height. ratingAt turns pointer positions into
 * ratings. A press on an editable view starts tracking, each move updates the rating shown, and
 * the release sets the final rating and reports it.
 */
#include "platform/ui/StarRatingView.h"

#include "platform/ui/ImageStore.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace platform {

StarRatingView::StarRatingView(QWidget* parent) : QWidget(parent) {}

void StarRatingView::setStarImage(const QString& name) {
    starImage_ = name;
    update();
}

void StarRatingView::setStarHighlightedImage(const QString& name) {
    starHighlightedImage_ = name;
    update();
}

void StarRatingView::setMaxRating(int maxRating) {
    // At least one star, so the divisions by maxRating_ below never divide by zero.
    maxRating_ = std::max(1, maxRating);
    update();
}

void StarRatingView::setRating(float rating) {
    rating_ = std::clamp(rating, 0.0f, static_cast<float>(maxRating_));
    update();
}

void StarRatingView::setHorizontalMargin(qreal margin) {
    horizontalMargin_ = margin;
    update();
}

void StarRatingView::setTintColor(const QColor& color) {
    tintColor_ = color;
    update();
}

float StarRatingView::ratingAt(qreal x) const {
    const qreal starWidth = (width() - 2 * horizontalMargin_) / maxRating_;
    if (starWidth <= 0) {
        return 0;
    }
    const qreal exact = (x - horizontalMargin_) / starWidth;
    qreal chosen = exact;
    if (displayMode_ == DisplayMode::Whole) {
        // Whole mode rounds up: with width 120, no margin and 5 stars, each star is 24 wide, so x
        // 30 gives 1.25 and chooses 2, while x 0 chooses 0.
        chosen = std::ceil(exact);
    }
    return static_cast<float>(std::clamp(chosen, 0.0, static_cast<qreal>(maxRating_)));
}

QSize StarRatingView::sizeHint() const {
    // 24 pixels per star, plus both margins.
    return QSize(static_cast<int>(2 * horizontalMargin_) + maxRating_ * 24, 24);
}

void StarRatingView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal starWidth = (width() - 2 * horizontalMargin_) / maxRating_;
    // Example: width 130, margin 5 and 5 stars give 24-pixel shares; at height 20 each star is 20
    // pixels square, and the first starts at x 7, centred in its share.
    const int side = static_cast<int>(std::min(starWidth, static_cast<qreal>(height())));
    if (side <= 0) {
        return;
    }
    const QPixmap plain = ImageStore::templateImage(starImage_, QSize(side, side), tintColor_);
    const QPixmap highlighted =
        ImageStore::templateImage(starHighlightedImage_, QSize(side, side), tintColor_);
    for (int star = 0; star < maxRating_; ++star) {
        const qreal left = horizontalMargin_ + star * starWidth + (starWidth - side) / 2;
        const QPointF origin(left, (height() - side) / 2.0);
        painter.drawPixmap(origin, plain);
        // The highlighted part: all of a star reached, a share of the star the rating ends in.
        const qreal reached = std::clamp(static_cast<qreal>(rating_) - star, 0.0, 1.0);
        if (reached > 0) {
            // A rating of 2.5 highlights the first two stars fully and the left 10 of the third
            // star's 20 pixels.
            const int shownWidth = static_cast<int>(std::round(highlighted.width() * reached));
            painter.drawPixmap(origin, highlighted, QRectF(0, 0, shownWidth, highlighted.height()));
        }
    }
}

void StarRatingView::mousePressEvent(QMouseEvent* event) {
    if (!editable_) {
        // Not editable: the press goes to QWidget and no tracking starts.
        return QWidget::mousePressEvent(event);
    }
    tracking_ = true;
    setRating(ratingAt(event->position().x()));
}

void StarRatingView::mouseMoveEvent(QMouseEvent* event) {
    if (!tracking_) {
        return QWidget::mouseMoveEvent(event);
    }
    setRating(ratingAt(event->position().x()));
}

void StarRatingView::mouseReleaseEvent(QMouseEvent* event) {
    if (!tracking_) {
        return QWidget::mouseReleaseEvent(event);
    }
    tracking_ = false;
    setRating(ratingAt(event->position().x()));
    // Checked again because the view may have stopped being editable during the drag; tracking
    // ends either way.
    if (editable_) {
        emit starsSelectionChanged(rating_);
    }
}

} // namespace platform
