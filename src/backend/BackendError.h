#pragma once

#include <QString>

// Why an operation of the backend failed: the text to show the user, and whether the backend refused the
// request's session itself. That refusal is the program's to mend (it signs in again), not the user's to read.
class BackendError {
public:
    // A failure to show as it is.
    BackendError(QString text) : text_(std::move(text)) {} // NOLINT(google-explicit-constructor)

    // The backend no longer knows the session the request was made with.
    static BackendError sessionRefused(QString text) {
        BackendError error(std::move(text));
        error.sessionRefused_ = true;
        return error;
    }

    const QString& text() const { return text_; }
    bool isSessionRefusal() const { return sessionRefused_; }

private:
    QString text_;
    bool sessionRefused_ = false;
};
