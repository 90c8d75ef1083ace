#pragma once

#include <QColor>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QFrame;

namespace platform {

class Screen;

// A small panel that shows a screen next to the view it points at, over the rest of the window. A press
// outside the panel dismisses it and still acts where it lands (a tab, another tile), as a desktop popup's
// outside click would; Escape dismisses it too. While shown it has the keyboard, and gives it back once it is
// gone. Once presented it keeps itself and its screen alive until it is dismissed, so the presenting screen
// need not hold it.
class PopoverController : public QWidget {
    Q_OBJECT

public:
    // The least room kept between the panel and the window's edges, so that the panel reads as lying over
    // the window rather than running off it.
    static constexpr int kWindowMargin = 8;

    // Takes the content screen over.
    explicit PopoverController(Screen* content);

    Screen* contentViewController() const { return content_; }
    QSize contentSize() const { return contentSize_; }
    void setContentSize(const QSize& size) { contentSize_ = size; }
    // The panel's fill colour.
    QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& color) { tintColor_ = color; }

    // Shows the panel below the view (above it when there is no room below), horizontally centred on it, and
    // moved (or made smaller) as far as it takes to lie inside the window.
    void presentFromView(QWidget* anchor, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return presented_; }
    // Where the panel lies, in the window's coordinates.
    QRect panelGeometry() const;

    // The popovers on show in a window, oldest first.
    static QList<PopoverController*> presentedIn(QWidget* window);

signals:
    void dismissed();

protected:
    // Follows the window's size, and the presses outside the panel.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    // True for a press outside the panel that is not on something over it (an alert on top).
    bool isOutside(QObject* receiver) const;

    Screen* content_;
    QFrame* panel_;
    QPointer<QWidget> anchor_;
    QPointer<QWidget> focusBefore_;
    QSize contentSize_{180, 140};
    QColor tintColor_{46, 77, 8};
    bool presented_ = false;
};

} // namespace platform
