#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <initializer_list>

class QObject;
class QPushButton;
class QWidget;

namespace platform {
class ImageView;
}

// The controls the list screens and their cells build alike: the rows of tab buttons above a list and the
// fixed-size icons of a row.

// A flat tab button of the parent with the title; a tap calls onTap with the button as the sender.
QPushButton* tabButton(QWidget* parent, const QString& title, std::function<void(QObject* sender)> onTap);

// Paints the selected tab of a row with the colour and clears the others.
void paintTabs(std::initializer_list<QPushButton*> row, const QPushButton* selected, const QColor& colour);

// A square image view of the parent that keeps its size.
platform::ImageView* iconView(QWidget* parent, int side);
