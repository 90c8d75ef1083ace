#pragma once

#include <QString>

// An error of the account session: the domain "ChatAPIErrorDomain", a code, and the backend's text to show.
struct ChatAPIError {
    static constexpr const char* domain = "ChatAPIErrorDomain";
    // Codes of the account session.
    static constexpr int signUpFailed = 1;
    static constexpr int logInFailed = 2;

    int code = 0;
    QString localizedDescription;

    bool operator==(const ChatAPIError& other) const = default;
};
