#pragma once

#include <chrono>
#include <future>
#include <httplib.h>

namespace devserver {

// An HTTPS server whose connections each get a fixed time to complete the TLS handshake and to send each
// request, headers and body together, however slowly the bytes come: a client that sends a byte every few
// seconds is cut off when its time is up instead of holding a serving thread for minutes. Connections are
// served by a pool of kServingThreads, so the few slow clients still within their time do not hold up others.
// It serves on a thread of its own between startServing() and stopServing(); stopping ends the waits of every
// connection at once, so that no client can hold it up.
class DeadlineSslServer : public httplib::SSLServer {
public:
    static constexpr std::size_t kServingThreads = 64;

    DeadlineSslServer(const char* certificateFile, const char* keyFile,
                      std::chrono::milliseconds requestTime);
    ~DeadlineSslServer() override;

    // Serves the bound address on a thread of its own.
    void startServing();
    // Closes the listening socket and the connections being served, and returns once the serving thread has
    // ended. It may be called at any time, also before the thread has begun to accept, and more than once.
    void stopServing();

private:
    bool process_and_close_socket(socket_t sock) override;

    const std::chrono::milliseconds requestTime_;
    // Readable once the server stops; every wait of a connection watches it alongside the connection's
    // socket.
    const int stopEvent_;
    std::future<bool> serving_;
};

} // namespace devserver
