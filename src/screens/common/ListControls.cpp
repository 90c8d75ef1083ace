/*
 * Builds the shared list controls: tab buttons that report themselves when tapped, a painter that
 * marks one tab of a row as selected, and fixed square icons.
 */
#include "screens/common/ListControls.h"

#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"

#include <QPushButton>

QPushButton* tabButton(QWidget* parent, const QString& title, std::function<void(QObject* sender)> onTap) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setAutoFillBackground(true);
    // The button is both the sender and the connection's context, so the connection ends with the
    // button; onTap is moved into the lambda.
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, onTap = std::move(onTap)] { onTap(button); });
    return button;
}

void paintTabs(std::initializer_list<QPushButton*> row, const QPushButton* selected, const QColor& colour) {
    // When selected is null or not in the row, every button is left transparent.
    for (QPushButton* button : row) {
        QPalette palette = button->palette();
        palette.setColor(QPalette::Button, button == selected ? colour : QColor(Qt::transparent));
        button->setPalette(palette);
    }
}

platform::ImageView* iconView(QWidget* parent, int side) {
    auto* view = new platform::ImageView(parent);
    view->setFixedSize(side, side);
    return view;
}
