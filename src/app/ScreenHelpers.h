#pragma once

#include <QString>

class BackendError;

namespace platform {
class Screen;
}

// What every screen uses beside its own work: the loading view and the one-button alert.

// Shows the progress overlay with the text over the screen, on the main thread's next turn; callable from any
// thread.
void showLoadingView(platform::Screen* screen, const QString& text = QStringLiteral("Loading"));
// Hides the screen's newest progress overlay, on the main thread's next turn; callable from any thread.
void removeLoadingView(platform::Screen* screen);
// Whether an alert that says the backend could not be reached goes once the backend answers again. It does
// for a request that is made again (a reload, a pull, a timer); an alert about a step that nothing repeats
// stays until the user answers it, since the backend answering later does not undo that step's failure.
enum class ConnectionAlert { WithdrawnWhenBackendAnswers, StaysUntilAnswered };

// Presents an alert with the title, the message and one button that only closes it, unless the screen's alert
// with that title and message is still up. An alert that says the backend could not be reached is withdrawn
// when the backend next answers a request of the shared REST client, unless asked to stay. Main thread only.
void showAlert(platform::Screen* screen, const QString& title, const QString& message,
               const QString& buttonTitle,
               ConnectionAlert connectionAlert = ConnectionAlert::WithdrawnWhenBackendAnswers);
// The same with a backend's failure as the message. A refused session shows nothing: the program signs in
// again by itself, and the screen's next load makes the request again.
void showAlert(platform::Screen* screen, const QString& title, const BackendError& error,
               const QString& buttonTitle,
               ConnectionAlert connectionAlert = ConnectionAlert::WithdrawnWhenBackendAnswers);
