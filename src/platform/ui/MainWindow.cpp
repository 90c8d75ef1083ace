#include "platform/ui/MainWindow.h"

#include "platform/ui/FillParent.h"
#include "platform/ui/Screen.h"

namespace platform {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Veltrano"));
}

MainWindow::~MainWindow() {
    if (root_) {
        root_->beginAppearanceTransition(false, false);
        root_->endAppearanceTransition();
    }
}

void MainWindow::setRootScreen(Screen* screen) {
    QPointer<Screen> old = root_;
    root_ = screen;
    if (old) {
        old->beginAppearanceTransition(false, false);
    }
    screen->setParent(this);
    FillParent::attach(screen);
    screen->beginAppearanceTransition(true, false);
    screen->show();
    if (old) {
        old->endAppearanceTransition();
        old->deleteLater();
    }
    screen->endAppearanceTransition();
}

} // namespace platform
