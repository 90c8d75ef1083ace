/*
 * A line edit beside a Cancel button: typing is forwarded as textChanged, and the start of editing
 * is reported whether focus comes from a press on the field or from becomeFirstResponder.
 */
#include "platform/ui/SearchBar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace platform {

SearchBar::SearchBar(QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    // Without this attribute a plain QWidget subclass does not paint the stylesheet background
    // that setTintColor sets.
    setAttribute(Qt::WA_StyledBackground);
    field_->setPlaceholderText(QStringLiteral("Search"));
    field_->setClearButtonEnabled(true);
    field_->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(field_, 1);
    layout->addWidget(cancel_);
    connect(field_, &QLineEdit::textChanged, this, &SearchBar::textChanged);
    connect(cancel_, &QPushButton::clicked, this, &SearchBar::tapCancel);
}

QString SearchBar::text() const {
    return field_->text();
}

void SearchBar::setText(const QString& text) {
    field_->setText(text);
}

void SearchBar::setTintColor(const QColor& color) {
    tintColor_ = color;
    // Qt stylesheets write the namespace separator as "--" in a type selector; the selector
    // matches this class only, not the line edit or button inside it.
    setStyleSheet(QStringLiteral("platform--SearchBar { background: %1; }").arg(color.name()));
}

void SearchBar::becomeFirstResponder() {
    field_->setFocus(Qt::OtherFocusReason);
    emit textDidBeginEditing();
}

void SearchBar::tapCancel() {
    // Clearing non-empty text emits textChanged before cancelButtonClicked is emitted.
    field_->clear();
    field_->clearFocus();
    emit cancelButtonClicked();
}

bool SearchBar::eventFilter(QObject* watched, QEvent* event) {
    // Only a press that finds the field without focus counts, so presses inside a field already
    // being edited do not report the start of editing again.
    if (watched == field_ && event->type() == QEvent::MouseButtonPress && !field_->hasFocus()) {
        emit textDidBeginEditing();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace platform
