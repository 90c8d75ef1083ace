#pragma once

#include <QString>
#include <memory>

class ChatMessage;

// Receives the lobby messages the controller accepts, always on the main thread. The lobby screen is one.
class ChatControllerDelegate {
public:
    // message: the received message, marked incoming; fromID: the session identifier of the peer it came
    // from, as the switch knows it.
    virtual void onReceivedMessage(const std::shared_ptr<ChatMessage>& message, const QString& fromID) = 0;

protected:
    ~ChatControllerDelegate() = default;
};
