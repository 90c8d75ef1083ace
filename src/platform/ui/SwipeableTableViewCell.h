#pragma once

#include "platform/ui/TableViewCell.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <concepts>

class QHBoxLayout;
class QPushButton;

namespace platform {

class SwipeableTableViewCell;

// What a swipeable cell asks of the screen that shows it. The screen is a QObject and is held weakly.
class SwipeableTableViewCellDelegate {
public:
    virtual ~SwipeableTableViewCellDelegate() = default;
    // A right utility button was tapped; index counts from the left.
    virtual void didTriggerRightUtilityButtonWithIndex(SwipeableTableViewCell& cell, int index) = 0;
    // The user swiped a cell whose buttons are on show back: true lets them go.
    virtual bool shouldHideUtilityButtonsOnSwipe(SwipeableTableViewCell& cell) = 0;
};

// A table row that a swipe to the left opens on a set of coloured utility buttons at its right edge and a
// swipe to the right closes again. The row's own widgets go into contentView().
class SwipeableTableViewCell : public TableViewCell {
    Q_OBJECT

public:
    // How far a drag must go sideways to count as a swipe.
    static constexpr int kSwipeDistance = 30;

    struct UtilityButton {
        QString title;
        QColor color;
    };

    explicit SwipeableTableViewCell(const QString& reuseIdentifier = QString(), QWidget* parent = nullptr);

    QWidget* contentView() const { return contentView_; }
    void setRightUtilityButtons(const QList<UtilityButton>& buttons);
    QList<QPushButton*> rightUtilityButtons() const { return buttons_; }

    template <class Delegate>
    requires std::derived_from<Delegate, QObject> &&
        std::derived_from<Delegate, SwipeableTableViewCellDelegate>
    void setDelegate(Delegate* delegate) {
        delegateObject_ = delegate;
        delegate_ = delegate;
    }

    bool isUtilityButtonsShown() const;
    void showRightUtilityButtonsAnimated(bool animated);
    void hideUtilityButtonsAnimated(bool animated);

    void prepareForReuse() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SwipeableTableViewCellDelegate* delegate() const { return delegateObject_ ? delegate_ : nullptr; }

    QWidget* contentView_;
    QWidget* buttonStrip_;
    QHBoxLayout* buttonLayout_;
    QList<QPushButton*> buttons_;
    QPointer<QObject> delegateObject_;
    SwipeableTableViewCellDelegate* delegate_ = nullptr;
    int pressX_ = 0;
};

} // namespace platform
