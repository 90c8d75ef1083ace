#pragma once

#include "platform/ui/NavigationItem.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace platform {

// The bar at the top of a navigation controller: a back button or the left item, the title (or title view) in
// the middle, and the right item. It shows the navigation item of the screen on top.
class NavigationBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 44;

    explicit NavigationBar(QWidget* parent = nullptr);

    // Shows the item; backTitle empty hides the back button.
    void showItem(NavigationItem* item, const QString& backTitle);

    // The colour of the back button's title. A tint too dark to be read on the bar is lightened (same hue)
    // until it can be.
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& color);
    // The tint, lightened as far as needed to be read on that background.
    static QColor readableOn(const QColor& background, const QColor& tint);

    QPushButton* backButton() const { return backButton_; }
    QLabel* titleLabel() const { return titleLabel_; }
    NavigationItem* item() const { return item_; }

signals:
    void backTapped();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void place();
    void borrow(QWidget* widget);

    QPointer<NavigationItem> item_;
    QString backTitle_;
    QColor tintColor_;
    QPushButton* backButton_;
    QLabel* titleLabel_;
    QPointer<QWidget> left_;
    QPointer<QWidget> title_;
    QPointer<QWidget> right_;
};

} // namespace platform
