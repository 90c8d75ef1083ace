#pragma once

#include <chrono>
#include <functional>

class QWidget;

// The gallery's waits: it runs the event loop while screens load, replies arrive and alerts come up, and
// gives up after a limit, so a screen that never finishes loading is still taken as it is.
namespace gallery {

using namespace std::chrono_literals;

// How long a screen may take to load its content, and an alert or sheet to come up.
inline constexpr auto kLoadLimit = 5s;
inline constexpr auto kSignInLimit = 30s;
// Queued steps (loading views, replies already in) get this long to run before a picture is taken.
inline constexpr auto kSettleTime = 150ms;

void runEventLoopFor(std::chrono::milliseconds time);
// True once the condition holds; false when the limit passed first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);
bool loadingViewShown(QWidget* window);
// Lets queued steps run, then waits until the window's loading views are gone.
void settle(QWidget* window);

} // namespace gallery
