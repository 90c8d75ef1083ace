#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace platform {

// Keeps what the user does to an overlay (an alert, a sheet, a picker, a popover) with that overlay. An
// overlay is gone as soon as a click or a key answers it, but the rest of that input still comes: the second
// click of a double click on its button, the repeats and the release of the key that answered it. Without a
// guard they reach whatever the overlay covered (a push button under an alert's OK, a field that sends on
// Enter). The guard swallows them, and only them: a new press of the mouse or of the key is the user's next
// act and goes where it lands. A key's repeats are told by their flag and also by their pace: where the
// window system reports a held key as presses and releases of their own, one that follows the last of that
// key within kRepeatGapMs is still the held key.
class OverlayInputGuard : public QObject {
    Q_OBJECT

public:
    // Longer than the interval of any keyboard's repeat, shorter than a person takes to press a key again.
    static constexpr qint64 kRepeatGapMs = 120;

    // An overlay was answered: a double click that comes before any new press is swallowed, with its release.
    static void overlayAnswered();
    // An overlay was answered by that key: its repeats and its release are swallowed too.
    static void overlayAnsweredByKey(int key);
    // Tab and Backtab move among the overlay's own widgets, never to those it covers. For the overlays'
    // focusNextPrevChild.
    static bool focusNextPrevWithin(QWidget* overlay, bool next);
    // Whether the keyboard is with the overlay: the overlay itself or one of its widgets.
    static bool holdsFocus(const QWidget* overlay);
    // Gives the keyboard back to the widget that had it before the overlay came, if that is still on show.
    static void giveFocusBack(QWidget* before);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    OverlayInputGuard();
    static OverlayInputGuard& instance();
    // The application's input is watched while anything is to be swallowed, and only then.
    bool isArmed() const;
    void watch();

    bool doubleClickArmed_ = false;
    bool releaseArmed_ = false;
    int key_ = 0;
    QElapsedTimer sinceKeyEvent_;
};

} // namespace platform
