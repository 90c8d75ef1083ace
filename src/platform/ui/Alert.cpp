/*
 * Shows a non-modal alert or action sheet as a child covering the window that holds a widget. It
 * also hands the keyboard to its buttons and runs the chosen action's handler once the alert is
 * taken away. present() records the focus, parents and fills the window, builds the widgets and
 * takes focus. Each answer, whether a click, Enter, Escape, Space or tapButton(), goes through
 * tapButtonAtIndex(), which withdraws the alert before the handler runs. A file-wide counter
 * stamps each presentation, so presentedIn() can order a window's alerts and focus can pass to the
 * newest one still up.
 */
#include "platform/ui/Alert.h"

#include "platform/Log.h"
#include "platform/ui/FillParent.h"
#include "platform/ui/OverlayInputGuard.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace platform {

namespace {
// Increases with each present(), so a later alert always has a larger order_ than an earlier one.
quint64 presentationCounter = 0;
constexpr int kBoxMargin = 20;
} // namespace

Alert::Alert(const QString& title, const QString& message, Style style)
    : title_(title), message_(message), style_(style) {
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("platform--Alert { background: rgba(0, 0, 0, 90); }"));
}

Alert* Alert::withButtons(const QString& title, const QString& message, const QString& cancelTitle,
                          const QStringList& otherTitles, int tag, ButtonHandler handler) {
    auto* alert = new Alert(title, message);
    alert->tag_ = tag;
    QStringList titles = otherTitles;
    // A null cancel title means no cancel button; an empty but non-null one still adds a cancel
    // button at index 0.
    if (!cancelTitle.isNull()) {
        titles.prepend(cancelTitle);
    }
    // With cancel "No" and others ["Yes", "Maybe"], the buttons are No (cancel, 0), Yes (1) and
    // Maybe (2), and the handler receives that index.
    for (int index = 0; index < titles.size(); ++index) {
        const bool isCancel = index == 0 && !cancelTitle.isNull();
        alert->addAction({titles[index], isCancel ? AlertAction::Style::Cancel : AlertAction::Style::Default,
                          [alert, handler, index] {
                              if (handler) {
                                  handler(*alert, index);
                              }
                          }});
    }
    return alert;
}

void Alert::addAction(AlertAction action) {
    actions_.append(std::move(action));
}

QStringList Alert::buttonTitles() const {
    QStringList titles;
    for (const AlertAction& action : actions_) {
        titles.append(action.title);
    }
    return titles;
}

void Alert::present(QWidget* over, bool animated) {
    Q_UNUSED(animated);
    // What the user was told goes into the log too, so that a report of it can be read back.
    VLOG(QStringLiteral("%1 \"%2\": %3")
             .arg(style_ == Style::ActionSheet ? QStringLiteral("Sheet") : QStringLiteral("Alert"), title_,
                  message_));
    // The focus widget is read before the alert is shown, because showing it and takeFocus() move
    // the focus onto the alert.
    presentedOver_ = over;
    focusBefore_ = over->window()->focusWidget();
    setParent(over->window());
    FillParent::attach(this);
    build();
    // Set before show() and takeFocus() so that presentedIn() already counts this alert.
    presented_ = true;
    order_ = ++presentationCounter;
    show();
    raise();
    takeFocus();
}

int Alert::cancelIndex() const {
    for (int index = 0; index < actions_.size(); ++index) {
        if (actions_[index].style == AlertAction::Style::Cancel) {
            return index;
        }
    }
    // With no cancel-style button, a lone button still answers Escape, e.g. a single "OK" gives 0;
    // two or more non-cancel buttons give -1.
    return actions_.size() == 1 ? 0 : -1;
}

int Alert::defaultIndex() const {
    for (int index = 0; index < actions_.size(); ++index) {
        if (actions_[index].style == AlertAction::Style::Default) {
            return index;
        }
    }
    return -1;
}

void Alert::takeFocus() {
    const int index = defaultIndex() >= 0 ? defaultIndex() : cancelIndex();
    // buttons_ is indexed by action, so this is the right button even when an action sheet has
    // moved the cancel button to the end.
    QWidget* target = index >= 0 ? static_cast<QWidget*>(buttons_[index]) : this;
    target->setFocus(Qt::OtherFocusReason);
}

void Alert::passFocusOn(bool hadFocus) {
    // An alert that did not hold the keyboard leaves focus where the user put it.
    if (!hadFocus) {
        return;
    }
    const QList<Alert*> stillUp = presentedIn(window());
    if (!stillUp.isEmpty()) {
        stillUp.last()->takeFocus();
    } else {
        OverlayInputGuard::giveFocusBack(focusBefore_);
    }
}

void Alert::keyPressEvent(QKeyEvent* event) {
    int index = -1;
    switch (event->key()) {
    case Qt::Key_Escape:
        index = cancelIndex();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        index = defaultIndex();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // An index of -1 makes tapButtonAtIndex() return false, so the guard is told only when a
    // button was actually pressed.
    if (tapButtonAtIndex(index)) {
        OverlayInputGuard::overlayAnsweredByKey(event->key());
    }
}

bool Alert::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space && key->key() != Qt::Key_Select)
        return QWidget::eventFilter(watched, event);
    const auto index = buttons_.indexOf(qobject_cast<QPushButton*>(watched));
    // Space and Select presses and releases on a button are always consumed, so QPushButton never
    // clicks on the release; only the first non-repeating press answers.
    if (event->type() == QEvent::KeyPress && !key->isAutoRepeat() && tapButtonAtIndex(int(index)))
        OverlayInputGuard::overlayAnsweredByKey(key->key());
    return true;
}

bool Alert::focusNextPrevChild(bool next) {
    return OverlayInputGuard::focusNextPrevWithin(this, next);
}

void Alert::build() {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("alertBox"));
    box->setStyleSheet(QStringLiteral("#alertBox { background: #f4f4f4; border-radius: 12px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    if (!title_.isEmpty()) {
        auto* titleLabel = new QLabel(title_, box);
        QFont bold = titleLabel->font();
        bold.setBold(true);
        titleLabel->setFont(bold);
        titleLabel->setAlignment(Qt::AlignCenter);
        titleLabel->setWordWrap(true);
        boxLayout->addWidget(titleLabel);
    }
    if (!message_.isEmpty()) {
        auto* messageLabel = new QLabel(message_, box);
        messageLabel->setAlignment(Qt::AlignCenter);
        messageLabel->setWordWrap(true);
        boxLayout->addWidget(messageLabel);
    }
    // Two buttons of an alert sit side by side; an action sheet lists its buttons with the cancel one last.
    QBoxLayout* buttons = (style_ == Style::Alert && actions_.size() == 2)
                              ? static_cast<QBoxLayout*>(new QHBoxLayout)
                              : static_cast<QBoxLayout*>(new QVBoxLayout);
    boxLayout->addLayout(buttons);
    // Sized to the number of actions before the loop, because buttons are stored by action index,
    // not by the position where they appear.
    buttons_.resize(actions_.size());
    QList<int> order;
    for (int index = 0; index < actions_.size(); ++index) {
        order.append(index);
    }
    // For a sheet with actions [Cancel, A, B] the order becomes [1, 2, 0]: A and B keep their
    // order and the cancel button is placed last.
    if (style_ == Style::ActionSheet) {
        std::stable_partition(order.begin(), order.end(), [this](int index) {
            return actions_[index].style != AlertAction::Style::Cancel;
        });
    }
    for (int index : order) {
        const AlertAction& action = actions_[index];
        auto* button = new QPushButton(action.title, box);
        if (action.style == AlertAction::Style::Destructive) {
            button->setStyleSheet(QStringLiteral("color: #d0021b;"));
        } else if (action.style == AlertAction::Style::Cancel) {
            QFont bold = button->font();
            bold.setBold(true);
            button->setFont(bold);
        }
        connect(button, &QPushButton::clicked, this, [this, index] { tapButtonAtIndex(index); });
        button->installEventFilter(this);
        buttons->addWidget(button);
        buttons_[index] = button;
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kBoxMargin, kBoxMargin, kBoxMargin, kBoxMargin);
    // An alert sits centred between two stretches; a sheet has only the top stretch, which pushes
    // it to the bottom edge.
    if (style_ == Style::Alert) {
        outer->addStretch(1);
        outer->addWidget(box);
        outer->addStretch(1);
    } else {
        outer->addStretch(1);
        outer->addWidget(box);
    }
}

bool Alert::tapButton(const QString& title) {
    // When several buttons share a title, the first one is pressed.
    for (int index = 0; index < actions_.size(); ++index) {
        if (actions_[index].title == title) {
            return tapButtonAtIndex(index);
        }
    }
    return false;
}

bool Alert::tapButtonAtIndex(int index) {
    if (!presented_ || index < 0 || index >= actions_.size()) {
        return false;
    }
    // Withdrawing first means a second tap, or a key repeat, finds presented_ false and does
    // nothing.
    withdraw();
    OverlayInputGuard::overlayAnswered();
    // The handler is copied out of actions_ before dismissed is emitted, so it keeps working even
    // if a slot changes the actions.
    const std::function<void()> handler = actions_[index].handler;
    emit dismissed(index);
    if (handler) {
        handler();
    }
    return true;
}

void Alert::withdraw() {
    if (!presented_) {
        return;
    }
    // Checked before hide(), because hiding the alert takes focus away from its buttons.
    const bool hadFocus = OverlayInputGuard::holdsFocus(this);
    // Cleared before passFocusOn(), so this alert is no longer in presentedIn() and focus goes to
    // another alert or back to the window.
    presented_ = false;
    hide();
    deleteLater();
    passFocusOn(hadFocus);
}

QList<Alert*> Alert::presentedIn(QWidget* window) {
    QList<Alert*> alerts;
    // Direct children are enough, since present() parents each alert to the window itself.
    for (Alert* alert : window->findChildren<Alert*>(Qt::FindDirectChildrenOnly)) {
        if (alert->presented_) {
            alerts.append(alert);
        }
    }
    std::sort(alerts.begin(), alerts.end(), [](Alert* a, Alert* b) { return a->order_ < b->order_; });
    return alerts;
}

} // namespace platform
