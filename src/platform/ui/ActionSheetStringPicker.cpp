/*
 * Builds a non-modal picker that covers its window: a dimmed backdrop with a sheet at the bottom
 * holding a toolbar and the list of rows. showPickerWithTitle creates it, selects the starting
 * row, remembers the focused widget, attaches the picker to the window and focuses the list. done
 * and cancel both dismiss the picker before calling their block. dismiss hides the picker,
 * schedules its deletion and leaves focus return and answer notices to OverlayInputGuard.
 * presented_ guards every answer, so a picker answers only once.
 */
#include "platform/ui/ActionSheetStringPicker.h"

#include "platform/ui/FillParent.h"
#include "platform/ui/OverlayInputGuard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform {

ActionSheetStringPicker::ActionSheetStringPicker(const QString& title, const QStringList& rows,
                                                 DoneBlock doneBlock, CancelBlock cancelBlock)
    : title_(title), rows_(rows), doneBlock_(std::move(doneBlock)), cancelBlock_(std::move(cancelBlock)),
      list_(new QListWidget) {
    // A plain QWidget subclass paints a style-sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    // In the selector, "--" stands for the namespace's "::", as Qt style sheets require.
    setStyleSheet(QStringLiteral("platform--ActionSheetStringPicker { background: rgba(0, 0, 0, 90); }"));
    auto* sheet = new QFrame(this);
    sheet->setObjectName(QStringLiteral("pickerSheet"));
    sheet->setStyleSheet(QStringLiteral("#pickerSheet { background: #f4f4f4; }"));
    auto* toolbar = new QHBoxLayout;
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), sheet);
    auto* titleLabel = new QLabel(title, sheet);
    titleLabel->setAlignment(Qt::AlignCenter);
    auto* doneButton = new QPushButton(QStringLiteral("Done"), sheet);
    toolbar->addWidget(cancelButton);
    toolbar->addWidget(titleLabel, 1);
    toolbar->addWidget(doneButton);
    // list_ is created in the initializer list without a parent; reparenting it into the sheet
    // makes the sheet own it.
    list_->addItems(rows);
    list_->setParent(sheet);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->addLayout(toolbar);
    sheetLayout->addWidget(list_);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The stretch above pushes the sheet to the bottom, leaving the rest as dimmed backdrop.
    outer->addStretch(1);
    outer->addWidget(sheet);
    connect(cancelButton, &QPushButton::clicked, this, &ActionSheetStringPicker::cancel);
    connect(doneButton, &QPushButton::clicked, this, &ActionSheetStringPicker::done);
}

ActionSheetStringPicker*
ActionSheetStringPicker::showPickerWithTitle(const QString& title, const QStringList& rows,
                                             int initialSelection, DoneBlock doneBlock,
                                             CancelBlock cancelBlock, QWidget* origin) {
    auto* picker = new ActionSheetStringPicker(title, rows, std::move(doneBlock), std::move(cancelBlock));
    // An out-of-range start falls back to row 0. With no rows both calls fail, nothing is
    // selected, and done later calls no block.
    if (!picker->selectRow(initialSelection)) {
        picker->selectRow(0);
    }
    // The focused widget is taken before the picker is shown and focuses its own list.
    picker->focusBefore_ = origin->window()->focusWidget();
    picker->setParent(origin->window());
    FillParent::attach(picker);
    picker->presented_ = true;
    picker->show();
    picker->raise();
    // Focus goes to the list so the arrow keys move along the rows.
    picker->list_->setFocus(Qt::OtherFocusReason);
    return picker;
}

int ActionSheetStringPicker::selectedIndex() const {
    return list_->currentRow();
}

bool ActionSheetStringPicker::selectRow(int index) {
    if (index < 0 || index >= rows_.size()) {
        return false;
    }
    list_->setCurrentRow(index);
    return true;
}

void ActionSheetStringPicker::done() {
    // A second answer, or one after Escape, is ignored.
    if (!presented_) {
        return;
    }
    // The picker is dismissed before the block runs, so the block sees it gone. Its rows are still
    // readable because deletion is deferred.
    dismiss();
    const int index = selectedIndex();
    // The index is -1 when no row is selected, and then the block is not called.
    if (doneBlock_ && index >= 0) {
        doneBlock_(index, rows_[index]);
    }
}

void ActionSheetStringPicker::cancel() {
    if (!presented_) {
        return;
    }
    dismiss();
    if (cancelBlock_) {
        cancelBlock_();
    }
}

void ActionSheetStringPicker::dismiss() {
    // Whether the picker holds focus must be checked before hide(), which moves focus elsewhere.
    const bool hadFocus = OverlayInputGuard::holdsFocus(this);
    presented_ = false;
    hide();
    // Deletion is deferred because done or cancel may be running inside a button's clicked signal.
    deleteLater();
    if (hadFocus) {
        OverlayInputGuard::giveFocusBack(focusBefore_);
    }
    OverlayInputGuard::overlayAnswered();
}

void ActionSheetStringPicker::keyPressEvent(QKeyEvent* event) {
    // Every other key goes to the base class, so the list still handles the arrows.
    if (event->key() != Qt::Key_Escape || !presented_) {
        QWidget::keyPressEvent(event);
        return;
    }
    cancel();
    // After cancelling, the guard is told which key gave the answer.
    OverlayInputGuard::overlayAnsweredByKey(event->key());
}

bool ActionSheetStringPicker::focusNextPrevChild(bool next) {
    // Tab and Backtab are handled by the guard, with the picker as the scope.
    return OverlayInputGuard::focusNextPrevWithin(this, next);
}

QList<ActionSheetStringPicker*> ActionSheetStringPicker::presentedIn(QWidget* window) {
    QList<ActionSheetStringPicker*> pickers;
    // Pickers are parented to the window itself, so direct children suffice. Dismissed pickers
    // that are waiting for deletion are filtered out by presented_.
    for (auto* picker : window->findChildren<ActionSheetStringPicker*>(Qt::FindDirectChildrenOnly)) {
        if (picker->presented_) {
            pickers.append(picker);
        }
    }
    return pickers;
}

} // namespace platform
