#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

// What a navigation bar shows while its screen is on top: a title or a title view, a left and a right item,
// and whether the back button is hidden. The item widgets belong to the screen; the bar only borrows them.
class NavigationItem : public QObject {
    Q_OBJECT

public:
    explicit NavigationItem(QWidget* owner);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QWidget* titleView() const { return titleView_; }
    void setTitleView(QWidget* view);
    QWidget* leftItem() const { return leftItem_; }
    void setLeftItem(QWidget* item);
    QWidget* rightItem() const { return rightItem_; }
    void setRightItem(QWidget* item);
    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hidden);
    // The title of the back button that screens pushed over this one show; empty for this screen's title.
    QString backButtonTitle() const { return backButtonTitle_; }
    void setBackButtonTitle(const QString& title) { backButtonTitle_ = title; }

    // Gives a borrowed item widget back to the screen, out of sight.
    void takeBack(QWidget* item);

signals:
    void changed();

private:
    void adopt(QPointer<QWidget>& slot, QWidget* widget);

    QWidget* owner_;
    QString title_;
    QPointer<QWidget> titleView_;
    QPointer<QWidget> leftItem_;
    QPointer<QWidget> rightItem_;
    bool hidesBackButton_ = false;
    QString backButtonTitle_;
};

} // namespace platform
