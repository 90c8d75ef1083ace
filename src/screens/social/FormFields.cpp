/*
 * Creates a line edit under the parent with the given placeholder, recolored through its palette.
 */
#include "screens/social/FormFields.h"

#include <QLineEdit>

QLineEdit* formField(QWidget* parent, const QString& placeholder) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(62, 42, 30));
    field->setPalette(palette);
    return field;
}
