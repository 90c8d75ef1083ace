#pragma once

#include "platform/ui/AlertAction.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QBoxLayout;
class QFrame;
class QKeyEvent;
class QPushButton;

namespace platform {

// A non-modal alert or action sheet shown over a window. The rest of the application keeps running while it
// is up; a tap on a button takes it away and then runs the button's handler. As in a desktop dialog, the
// keyboard answers the newest alert: Escape presses its cancel button (or its only button) and Enter its
// default button (the first of the default style); Tab stays among its buttons. No click or key that answers
// it reaches what it covered (see OverlayInputGuard). Tests find the alerts of a window with presentedIn()
// and answer them with tapButton().
class Alert : public QWidget {
    Q_OBJECT

public:
    enum class Style { Alert, ActionSheet };
    // The older form's answer: the index of the tapped button (the cancel button is 0, the others follow).
    using ButtonHandler = std::function<void(Alert& alert, int buttonIndex)>;

    Alert(const QString& title, const QString& message, Style style = Style::Alert);

    // The older form: a tag to tell alerts apart, a cancel button at index 0 and the other buttons after it,
    // and one handler that learns the index of every tap.
    static Alert* withButtons(const QString& title, const QString& message, const QString& cancelTitle,
                              const QStringList& otherTitles, int tag, ButtonHandler handler);

    void addAction(AlertAction action);

    QString title() const { return title_; }
    QString message() const { return message_; }
    Style style() const { return style_; }
    int tag() const { return tag_; }
    const QList<AlertAction>& actions() const { return actions_; }
    QStringList buttonTitles() const;

    // Shows the alert over the window that holds `over` (or over `over` when it is a window).
    void present(QWidget* over, bool animated);
    bool isPresented() const { return presented_; }
    // The widget it was presented over; null before then or once that widget is gone.
    QWidget* presentedOver() const { return presentedOver_; }

    // Answers the alert as a tap on that button would. False when there is no such button or the alert is
    // gone.
    bool tapButton(const QString& title);
    bool tapButtonAtIndex(int index);
    // Takes the alert away unanswered, once what it says no longer holds: no handler runs and dismissed is
    // not emitted. Nothing happens when it is not on show.
    void withdraw();

    // The alerts on show in a window, oldest first.
    static QList<Alert*> presentedIn(QWidget* window);

signals:
    void dismissed(int buttonIndex);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Space on a button answers the alert as it goes down, as Enter does, so that what follows of that key
    // (its repeats, its release) is the input guard's to swallow instead of pressing what lies under the
    // alert.
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    // The buttons the keyboard presses; -1 when there is none.
    int cancelIndex() const;
    int defaultIndex() const;
    // Gives the keyboard to the default button, else to the cancel button, else to the alert.
    void takeFocus();
    // Once this alert is gone: the keyboard goes to the newest alert still up, else back where it was.
    void passFocusOn(bool hadFocus);

    QString title_;
    QString message_;
    Style style_;
    int tag_ = 0;
    bool presented_ = false;
    quint64 order_ = 0;
    QList<AlertAction> actions_;
    QList<QPushButton*> buttons_; // by action index
    QPointer<QWidget> presentedOver_;
    QPointer<QWidget> focusBefore_;
};

} // namespace platform
