/*
 * Runs the Qt event loop in short slices while the gallery waits. waitUntil polls its condition
 * every 10 ms until a limit, and settle pairs a fixed pause with a wait for the window's progress
 * overlays to hide.
 */
#include "GalleryWaits.h"

#include "platform/ui/ProgressOverlay.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace gallery {

void runEventLoopFor(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The condition is checked before the clock, so a condition that already holds returns
        // true even with a zero limit.
        if (clock.elapsed() > limit.count())
            return false;
        runEventLoopFor(10ms);
    }
    return true;
}

bool loadingViewShown(QWidget* window) {
    const QList<platform::ProgressOverlay*> overlays = window->findChildren<platform::ProgressOverlay*>();
    return std::any_of(overlays.begin(), overlays.end(),
                       [](const platform::ProgressOverlay* overlay) { return overlay->isVisible(); });
}

void settle(QWidget* window) {
    runEventLoopFor(kSettleTime);
    waitUntil([window] { return !loadingViewShown(window); }, kLoadLimit);
}

} // namespace gallery
