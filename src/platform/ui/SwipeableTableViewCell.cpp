/*
 * A row lays out a content widget that takes all spare width, with a strip of fixed-width buttons
 * to its right that starts hidden. A press records the global x position, and the release compares
 * against it. A leftward move of kSwipeDistance or more opens the strip. A rightward move of the
 * same size closes an open strip unless the delegate refuses. Button clicks report their index to
 * the delegate, which is read through a QPointer at click time, so a destroyed delegate is simply
 * skipped. prepareForReuse closes the strip so a recycled row starts shut.
 */
#include "platform/ui/SwipeableTableViewCell.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

namespace platform {

namespace {
// The width of each utility button, in pixels.
constexpr int kButtonWidth = 70;
} // namespace

SwipeableTableViewCell::SwipeableTableViewCell(const QString& reuseIdentifier, QWidget* parent)
    : TableViewCell(reuseIdentifier, parent), contentView_(new QWidget(this)),
      buttonStrip_(new QWidget(this)), buttonLayout_(new QHBoxLayout(buttonStrip_)) {
    buttonLayout_->setContentsMargins(0, 0, 0, 0);
    buttonLayout_->setSpacing(0);
    buttonStrip_->hide();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(contentView_, 1);
    layout->addWidget(buttonStrip_);
}

void SwipeableTableViewCell::setRightUtilityButtons(const QList<UtilityButton>& buttons) {
    // The old buttons are deleted before the new set is built, so repeated calls do not pile up
    // buttons.
    qDeleteAll(buttons_);
    buttons_.clear();
    for (const UtilityButton& description : buttons) {
        auto* button = new QPushButton(description.title, buttonStrip_);
        button->setFixedWidth(kButtonWidth);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; }")
                                  .arg(description.color.name()));
        // The index is the button's position before it is appended: 0 for the first, 1 for the
        // second.
        const int index = static_cast<int>(buttons_.size());
        // The delegate is fetched at click time, so a delegate set after the buttons, or one
        // destroyed since, is handled.
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (SwipeableTableViewCellDelegate* receiver = delegate()) {
                receiver->didTriggerRightUtilityButtonWithIndex(*this, index);
            }
        });
        buttonLayout_->addWidget(button);
        buttons_.append(button);
    }
}

bool SwipeableTableViewCell::isUtilityButtonsShown() const {
    // isHidden checks only the strip's own flag, so an open strip counts as shown even while the
    // cell itself is off screen.
    return !buttonStrip_->isHidden();
}

void SwipeableTableViewCell::showRightUtilityButtonsAnimated(bool) {
    // A row without buttons keeps its strip hidden, so a left swipe on it does nothing.
    if (!buttons_.isEmpty()) {
        buttonStrip_->show();
    }
}

void SwipeableTableViewCell::hideUtilityButtonsAnimated(bool) {
    buttonStrip_->hide();
}

void SwipeableTableViewCell::prepareForReuse() {
    hideUtilityButtonsAnimated(false);
}

void SwipeableTableViewCell::mousePressEvent(QMouseEvent* event) {
    pressX_ = static_cast<int>(event->globalPosition().x());
    TableViewCell::mousePressEvent(event);
}

void SwipeableTableViewCell::mouseReleaseEvent(QMouseEvent* event) {
    // For example, a press at x 200 and a release at 160 give -40, which is at most -30 and opens
    // the strip.
    const int moved = static_cast<int>(event->globalPosition().x()) - pressX_;
    if (moved <= -kSwipeDistance) {
        showRightUtilityButtonsAnimated(true);
    } else if (moved >= kSwipeDistance && isUtilityButtonsShown()) {
        SwipeableTableViewCellDelegate* receiver = delegate();
        // With no delegate, the strip always closes.
        if (!receiver || receiver->shouldHideUtilityButtonsOnSwipe(*this)) {
            hideUtilityButtonsAnimated(true);
        }
    }
    // The release is still passed to the base class after the swipe check.
    TableViewCell::mouseReleaseEvent(event);
}

} // namespace platform
