#pragma once

#include "platform/ui/Screen.h"

#include <QPointer>
#include <QWidget>

namespace platform {

// The application's window: phone-sized (320 x 568 points) and holding one root screen, which appears when it
// is set and disappears when it is replaced.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 568;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Screen* rootScreen() const { return root_; }
    void setRootScreen(Screen* screen);

private:
    QPointer<Screen> root_;
};

} // namespace platform
