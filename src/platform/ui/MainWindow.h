#pragma once

#include "platform/ui/Screen.h"

#include <QPointer>
#include <QWidget>

namespace platform {

class FocusRing;

// The application's window: phone-sized (320 x 568 points) and holding one root screen, which appears when it
// is set and disappears when it is replaced. Ctrl+Q closes it, as desktop programs quit; the keyboard's focus
// shows a ring once it moves with Tab.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 568;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Screen* rootScreen() const { return root_; }
    const FocusRing* focusRing() const { return focusRing_; }
    void setRootScreen(Screen* screen);

private:
    QPointer<Screen> root_;
    FocusRing* focusRing_;
};

} // namespace platform
