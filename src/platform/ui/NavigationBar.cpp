/*
 * The bar lays out a left widget or back button, a centred title and a right widget. showItem()
 * switches to a NavigationItem and refreshes when that item's changed signal fires. refresh()
 * borrows the item's widgets by reparenting them into the bar, and place() positions them on every
 * refresh and resize. readableOn() lightens a tint until its WCAG contrast with the bar's colour
 * reaches 4.5.
 */
#include "platform/ui/NavigationBar.h"

#include "platform/ui/NavigationItem.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kMargin = 8;
// The contrast the bar's texts keep with the bar, as body text needs to be read (WCAG AA).
constexpr double kReadableContrast = 4.5;

// This is sRGB relative luminance: each channel is linearised, then weighted, so white gives 1 and
// black gives 0.
double relativeLuminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The ratio runs from 1 to 21, and the order of the arguments does not matter. White on the
    // bar's (36, 36, 36) gives about 15.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor NavigationBar::readableOn(const QColor& background, const QColor& tint) {
    if (contrast(tint, background) >= kReadableContrast)
        return tint;
    // A tint chosen for a light bar keeps its hue and gets lighter until it stands out on this dark one.
    QColor readable = tint.toHsl();
    // Lightness rises in steps of 8 and stops at 255 even if the contrast is still short. Pure
    // blue on the bar starts near 1.8, so it is lightened.
    while (contrast(readable, background) < kReadableContrast && readable.lightness() < 255)
        readable.setHsl(readable.hslHue(), readable.hslSaturation(), std::min(255, readable.lightness() + 8));
    return readable.toRgb();
}

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), tintColor_(Qt::white), backButton_(new QPushButton(this)),
      titleLabel_(new QLabel(this)) {
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette barPalette = palette();
    // setTintColor reads the Window colour, so this palette must be set before the call at the end
    // of the constructor.
    barPalette.setColor(QPalette::Window, QColor(36, 36, 36));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    setPalette(barPalette);
    backButton_->setFlat(true);
    backButton_->hide();
    titleLabel_->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleLabel_->setFont(titleFont);
    connect(backButton_, &QPushButton::clicked, this, &NavigationBar::backTapped);
    setTintColor(tintColor_);
}

void NavigationBar::setTintColor(const QColor& color) {
    // The adjusted colour is what gets stored, so tintColor() may differ from the colour passed
    // in.
    tintColor_ = readableOn(palette().color(QPalette::Window), color);
    backButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; }").arg(tintColor_.name()));
}

void NavigationBar::showItem(NavigationItem* item, const QString& backTitle) {
    // Showing the same item again only updates the back title and refreshes, without connecting
    // twice.
    if (item_ != item) {
        if (item_) {
            disconnect(item_, nullptr, this, nullptr);
            // The previous screen keeps its items for when it is on top again.
            for (QWidget* widget : {left_.data(), title_.data(), right_.data()}) {
                // left_, title_ and right_ still hold the old item's widgets from its last
                // refresh, and they go back, hidden, to that item's screen.
                item_->takeBack(widget);
            }
        }
        item_ = item;
        if (item_) {
            connect(item_, &NavigationItem::changed, this, &NavigationBar::refresh);
        }
    }
    backTitle_ = backTitle;
    refresh();
}

void NavigationBar::borrow(QWidget* widget) {
    if (widget) {
        // Each widget is reparented into the bar and shown, since takeBack hid it.
        widget->setParent(this);
        widget->show();
    }
}

void NavigationBar::refresh() {
    left_ = item_ ? item_->leftItem() : nullptr;
    title_ = item_ ? item_->titleView() : nullptr;
    right_ = item_ ? item_->rightItem() : nullptr;
    for (QWidget* widget : {left_.data(), title_.data(), right_.data()}) {
        borrow(widget);
    }
    // The back button needs an item, no left item, a non-empty back title and no hiding by the
    // item.
    const bool showBack = item_ && !left_ && !backTitle_.isEmpty() && !item_->hidesBackButton();
    backButton_->setText(QStringLiteral("\u2039 ") + backTitle_);
    backButton_->setVisible(showBack);
    titleLabel_->setText(item_ ? item_->title() : QString());
    // A custom title view replaces the plain label.
    titleLabel_->setVisible(!title_);
    place();
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void NavigationBar::place() {
    // This centres a widget vertically; a 30-pixel widget in the 44-pixel bar gets y = 7.
    const auto centredY = [this](QWidget* widget) { return (height() - widget->height()) / 2; };
    int leftEdge = kMargin;
    int rightEdge = width() - kMargin;
    // A left item takes the back button's place.
    QWidget* leftWidget = left_ ? left_.data() : (backButton_->isVisible() ? backButton_ : nullptr);
    if (leftWidget) {
        if (leftWidget == backButton_) {
            backButton_->adjustSize();
        }
        leftWidget->move(kMargin, centredY(leftWidget));
        leftEdge = kMargin + leftWidget->width();
    }
    if (right_) {
        right_->move(width() - kMargin - right_->width(), centredY(right_));
        rightEdge = width() - kMargin - right_->width();
    }
    QWidget* middle = title_ ? title_.data() : titleLabel_;
    // Centre the title in the bar, but keep it clear of the side items; a title too long for the room left
    // ends in an ellipsis.
    const int room = std::max(0, rightEdge - leftEdge - 2 * kMargin);
    leftEdge += kMargin;
    rightEdge -= kMargin;
    if (middle == titleLabel_) {
        const QString title = item_ ? item_->title() : QString();
        titleLabel_->setText(titleLabel_->fontMetrics().elidedText(title, Qt::ElideRight, room));
        titleLabel_->adjustSize();
    }
    const QSize wanted = middle->sizeHint();
    const int middleWidth =
        std::min(wanted.isValid() && middle == title_ ? wanted.width() : middle->width(), room);
    int x = (width() - middleWidth) / 2;
    // The centred x is kept between the edges. With the numbers above and a width of 200, x = 60
    // is raised to 76. The max() keeps the clamp's lower bound no higher than its upper bound when
    // the title cannot fit.
    x = std::clamp(x, leftEdge, std::max(leftEdge, rightEdge - middleWidth));
    middle->setGeometry(x, centredY(middle), middleWidth, middle->height());
}

} // namespace platform
