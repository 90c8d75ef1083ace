#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QKeyEvent;
class QListWidget;

namespace platform {

// A list of texts to pick one from, in a sheet at the bottom of the window under a title, with "Cancel" and
// "Done". Like an alert it is not modal: the rest of the application keeps running while it is up. Like an
// alert it has the keyboard while it is up (the arrows move along the rows, Escape cancels, Tab stays
// within), and gives it back once it is gone. Tests find the pickers of a window with presentedIn() and
// answer them with selectRow() and done() or cancel().
class ActionSheetStringPicker : public QWidget {
    Q_OBJECT

public:
    // Receives the row picked and its text.
    using DoneBlock = std::function<void(int selectedIndex, const QString& selectedValue)>;
    using CancelBlock = std::function<void()>;

    // Shows a picker over the window of `origin` with the row at initialSelection selected (the first row
    // when it is out of range).
    static ActionSheetStringPicker* showPickerWithTitle(const QString& title, const QStringList& rows,
                                                        int initialSelection, DoneBlock doneBlock,
                                                        CancelBlock cancelBlock, QWidget* origin);

    QString title() const { return title_; }
    QStringList rows() const { return rows_; }
    int selectedIndex() const;
    // Moves the selection as the user's tap on a row would; false for a row that does not exist.
    bool selectRow(int index);
    // The buttons: each takes the picker away, then calls its block.
    void done();
    void cancel();

    // The pickers on show in a window, oldest first.
    static QList<ActionSheetStringPicker*> presentedIn(QWidget* window);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    ActionSheetStringPicker(const QString& title, const QStringList& rows, DoneBlock doneBlock,
                            CancelBlock cancelBlock);
    void dismiss();

    QString title_;
    QStringList rows_;
    DoneBlock doneBlock_;
    CancelBlock cancelBlock_;
    QListWidget* list_;
    bool presented_ = false;
    QPointer<QWidget> focusBefore_;
};

} // namespace platform
