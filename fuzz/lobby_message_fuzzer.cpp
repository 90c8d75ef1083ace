// Hands arbitrary bytes to the lobby as a message from a peer: the controller reads it as UTF-8 JSON of a
// lobby message, answers joins and delivers what it accepts, on the main thread as in the application.
#include "lobby/ChatController.h"
#include "lobby/ChatControllerDelegate.h"
#include "model/ChatMessage.h"
#include "platform/Profile.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <openssl/crypto.h>

namespace {

// Reads every field of what is delivered, as the lobby screen would.
class ReadingDelegate : public QObject, public ChatControllerDelegate {
public:
    void onReceivedMessage(const std::shared_ptr<ChatMessage>& message, const QString& fromID) override {
        if (!message || !message->isComingMsg() || message->fromId() != fromID)
            std::abort();
        (void)message->messageType().toInt();
        (void)message->userId().toString();
        (void)message->fromName().size();
        (void)message->to().size();
        (void)message->message().size();
        (void)message->data().size();
    }
};

ChatController& lobby() {
    static int argc = 1;
    static char name[] = "lobby_message_fuzzer";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // The lobby's log lines go to a throw-away profile, not the user's.
    static QTemporaryDir profile;
    static ReadingDelegate delegate;
    // Made after the application and so destroyed before it: the switch's threads end while Qt still stands.
    // OpenSSL is set up first, so that its clean-up at exit, which the switch's threads would otherwise still
    // use, comes after the controller's end.
    static const std::unique_ptr<ChatController> controller = [] {
        OPENSSL_init_crypto(0, nullptr);
        platform::Profile::setFolder(profile.path());
        LobbySettings settings;
        settings.switchPort = 0;
        settings.switchInterfaces = {"lo"}; // nothing broadcast onto the machine's network
        // No name service: nothing answers on the discard port.
        settings.servicePort = 9;
        auto made = std::make_unique<ChatController>();
        if (!made->initChatControllerWithDomain(QStringLiteral("127.0.0.1"), settings))
            std::abort();
        made->setDelegate(&delegate);
        made->setRoomHostSessionID(QStringLiteral("FUZZ-HOST"));
        made->startCommunication();
        return made;
    }();
    return *controller;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ChatController& controller = lobby();
    // Alternate between the host and another peer, so that both sides of the host check run.
    const char* sender = size % 2 == 0 ? "FUZZ-HOST" : "FUZZ-PEER";
    controller.onReceivedMessage(data, static_cast<std::uint32_t>(size), sender, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return 0;
}
