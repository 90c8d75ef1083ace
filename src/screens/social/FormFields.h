#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// A text field of the account forms with its placeholder drawn in the forms' brown (62, 42, 30).
QLineEdit* formField(QWidget* parent, const QString& placeholder);
