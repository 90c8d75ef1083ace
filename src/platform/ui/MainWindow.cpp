/*
 * A fixed-size window that owns one root screen and a FocusRing. setRootScreen interleaves the new
 * screen's appearance calls with the old screen's disappearance, and the destructor sends the root
 * a final disappearance.
 */
#include "platform/ui/MainWindow.h"

#include "platform/ui/FillParent.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/Screen.h"

#include <QShortcut>

namespace platform {

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), focusRing_(new FocusRing(this)) {
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Veltrano"));
    // Quitting from the keyboard is closing the window, with all that closing does.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // The application context makes Ctrl+Q work whichever of the program's windows has the focus.
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

MainWindow::~MainWindow() {
    if (root_) {
        // When the window is destroyed, its root screen is told, without animation, that it has
        // disappeared.
        root_->beginAppearanceTransition(false, false);
        root_->endAppearanceTransition();
    }
}

void MainWindow::setRootScreen(Screen* screen) {
    QPointer<Screen> old = root_;
    root_ = screen;
    // The calls run in this order: the old screen begins to disappear, then the new one begins to
    // appear and is shown. After that the old screen ends its disappearance and is queued for
    // deletion, and finally the new screen ends its appearance.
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
    // A screen added after the ring would cover it, so the ring is raised again.
    focusRing_->raise();
}

} // namespace platform
