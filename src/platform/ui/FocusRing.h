#pragma once

#include <QPointer>
#include <QWidget>

namespace platform {

// A ring drawn around the widget that has the keyboard focus once the user moves it with Tab or Shift+Tab, as
// desktop programs show where the keys go: the program's buttons draw themselves from style sheets, which
// leave out the style's own focus frame. A click or a focus the program gives hides it again. It lies over
// its window and takes no input.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* window);

    // The widget the ring is drawn around, or null while it is hidden.
    QWidget* target() const { return isVisible() ? target_.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* widget);
    void place();

    QPointer<QWidget> target_;
    bool tabbing_ = false; // Tab or Shift+Tab is down
};

} // namespace platform
