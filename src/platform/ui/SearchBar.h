#pragma once

#include <QColor>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace platform {

// A search field with a "Cancel" button beside it. Typing changes the text; the field taking the focus begins
// editing.
class SearchBar : public QWidget {
    Q_OBJECT

public:
    explicit SearchBar(QWidget* parent = nullptr);

    QString text() const;
    // Sets the text as typing it would.
    void setText(const QString& text);
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& color);
    // Puts the typing focus into the field.
    void becomeFirstResponder();
    // Answers the cancel button as a tap would.
    void tapCancel();

signals:
    void textChanged(const QString& text);
    void textDidBeginEditing();
    void cancelButtonClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QPushButton* cancel_;
    QColor tintColor_;
};

} // namespace platform
