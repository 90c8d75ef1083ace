#pragma once

#include <chrono>
#include <httplib.h>

namespace devserver {

// An HTTPS server whose connections each get a fixed time to complete the TLS handshake and to send each
// request, headers and body together, however slowly the bytes come: a client that sends a byte every few
// seconds is cut off when its time is up instead of holding a serving thread for minutes. Connections are
// served by a pool of kServingThreads, so the few slow clients still within their time do not hold up others.
class DeadlineSslServer : public httplib::SSLServer {
public:
    static constexpr std::size_t kServingThreads = 64;

    DeadlineSslServer(const char* certificateFile, const char* keyFile,
                      std::chrono::milliseconds requestTime);

private:
    bool process_and_close_socket(socket_t sock) override;
    bool nextRequestStarts(int sock) const;

    const std::chrono::milliseconds requestTime_;
};

} // namespace devserver
