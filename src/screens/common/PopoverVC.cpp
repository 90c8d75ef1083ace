/*
 * Builds the user actions popover's content and passes its choices on. viewDidLoad creates the
 * star control, the action button and the kick and ban row. Each public setter calls
 * loadViewIfNeeded first, so these widgets exist before they are changed. The three buttons all
 * feed onButtonUserAction, which tells them apart by pointer, and the stars feed
 * starsSelectionChanged. Both reach the delegate only while its object lives. removeActionView
 * deletes the kick and ban row, and once it is deleted the guarded pointers to the row and its
 * buttons go null.
 */
#include "screens/common/PopoverVC.h"

#include "platform/ui/PopoverController.h"
#include "platform/ui/StarRatingView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const QString PopoverVC::storyboardID = QStringLiteral("PopoverVC");

namespace {
constexpr float kInitialRating = 2.5f;
constexpr qreal kStarMargin = 15.0;
constexpr int kMaxRating = 5;
// The container's fill, a dark green.
const QColor kPopoverTint = QColor::fromRgbF(0.18f, 0.30f, 0.03f);
} // namespace

void PopoverVC::viewDidLoad() {
    setAttribute(Qt::WA_StyledBackground);
    // The room's green until the presenting screen chooses.
    setStyleSheet(QStringLiteral("PopoverVC { background: #3c6c20; }"));
    starRating_ = new platform::StarRatingView(this);
    starRating_->setAutoFillBackground(false);
    starRating_->setStarImage(QStringLiteral("star-template"));
    starRating_->setStarHighlightedImage(QStringLiteral("star-highlighted-template"));
    starRating_->setMaxRating(kMaxRating);
    starRating_->setHorizontalMargin(kStarMargin);
    starRating_->setEditable(true);
    starRating_->setRating(kInitialRating);
    starRating_->setDisplayMode(platform::StarRatingView::DisplayMode::Whole);
    starRating_->setTintColor(Qt::white);
    starRating_->setMinimumHeight(36);
    connect(starRating_, &platform::StarRatingView::starsSelectionChanged, this,
            [this](float rating) { starsSelectionChanged(rating); });

    const QString buttonStyle = QStringLiteral(
        "QPushButton { color: white; border: 1px solid white; border-radius: 4px; padding: 6px; }");
    btnAction_ = new QPushButton(QStringLiteral("Add as friend"), this);
    viewUserAction_ = new QWidget(this);
    btnKickUser_ = new QPushButton(QStringLiteral("Kick User"), viewUserAction_);
    btnBanUser_ = new QPushButton(QStringLiteral("Ban User"), viewUserAction_);
    // .data() turns the guarded buttons into plain pointers, so all three fit in one initializer
    // list.
    for (QPushButton* button : {btnAction_, btnKickUser_.data(), btnBanUser_.data()}) {
        button->setStyleSheet(buttonStyle);
        // The lambda passes the button itself, which onButtonUserAction matches against the three
        // members.
        connect(button, &QPushButton::clicked, this, [this, button] { onButtonUserAction(button); });
    }
    auto* row = new QHBoxLayout(viewUserAction_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(btnKickUser_);
    row->addWidget(btnBanUser_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(starRating_);
    layout->addWidget(btnAction_);
    layout->addWidget(viewUserAction_);
    layout->addStretch(1);
}

void PopoverVC::setBackground(int background) {
    loadViewIfNeeded();
    QColor colour;
    // QColor::name() gives #rrggbb, so 1 writes #3e2a1e; any value other than 0 or 1 returns
    // before the style sheet changes.
    if (background == 0) {
        colour = QColor(60, 108, 32);
    } else if (background == 1) {
        colour = QColor(62, 42, 30);
    } else {
        return;
    }
    setStyleSheet(QStringLiteral("PopoverVC { background: %1; }").arg(colour.name()));
}

void PopoverVC::setActionButtonTitle(int title) {
    loadViewIfNeeded();
    if (title == 0) {
        btnAction_->setText(QStringLiteral("Add as friend"));
    } else if (title == 1) {
        btnAction_->setText(QStringLiteral("Remove"));
    }
}

void PopoverVC::setBanButtonTitle(bool banned) {
    loadViewIfNeeded();
    // Once removeActionView's row has been deleted the ban button is gone and no title is set.
    if (btnBanUser_) {
        btnBanUser_->setText(banned ? QStringLiteral("Unban User") : QStringLiteral("Ban User"));
    }
}

void PopoverVC::removeActionView() {
    loadViewIfNeeded();
    if (viewUserAction_) {
        viewUserAction_->hide();
        viewUserAction_->deleteLater();
        viewUserAction_ = nullptr;
    }
}

void PopoverVC::setRating(int rating) {
    loadViewIfNeeded();
    starRating_->setRating(static_cast<float>(rating));
}

void PopoverVC::starsSelectionChanged(float rating) {
    if (PopoverVCDelegate* receiver = delegate()) {
        // The float is truncated toward zero: 3.0 gives 3.
        receiver->onRatingSet(static_cast<int>(rating));
    }
}

void PopoverVC::onButtonUserAction(QObject* sender) {
    PopoverVCDelegate* receiver = delegate();
    if (!receiver || !sender) {
        return;
    }
    // Once the kick and ban row is deleted, those pointers are null, and a non-null sender can
    // then only match btnAction_.
    if (sender == btnKickUser_) {
        receiver->onKickUser();
    } else if (sender == btnBanUser_) {
        receiver->onBanUser();
    } else if (sender == btnAction_) {
        receiver->onAction();
    }
}

platform::PopoverController* PopoverVC::presentFromView(QWidget* anchor, int height) {
    // The content is always kWidth wide; the height comes from the caller, such as
    // kHeightWithUserActions or kHeightWithoutUserActions.
    auto* container = new platform::PopoverController(this);
    container->setContentSize(QSize(kWidth, height));
    container->setTintColor(kPopoverTint);
    container->presentFromView(anchor, true);
    return container;
}
