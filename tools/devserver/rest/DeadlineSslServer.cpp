/*
 * Handles each accepted socket itself: the socket is made non-blocking and every OpenSSL call is
 * retried after poll until a deadline, so the handshake gets requestTime_, the reading of each
 * request gets requestTime_, and each write call gets kWriteTime. A connection serves up to
 * kRequestsPerConnection requests, waiting up to kKeepAliveTime between them while checking every
 * kStopCheckInterval whether the server stopped. DeadlineStream carries those deadlines into
 * httplib's process_request.
 */
#include "rest/DeadlineSslServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kWriteTime{5};
constexpr std::chrono::seconds kKeepAliveTime{5};
constexpr int kRequestsPerConnection = 5;
constexpr std::chrono::milliseconds kStopCheckInterval{100};

// Waits until the socket is ready for what OpenSSL asked for, at most until the deadline.
bool waitFor(int sock, int sslError, Clock::time_point deadline) {
    // Whole milliseconds left, rounded down: a deadline less than 1 ms away counts as passed.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return false;
    pollfd ready{sock, static_cast<short>(sslError == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
    int result = 0;
    do
        result = ::poll(&ready, 1, static_cast<int>(left));
    while (result < 0 && errno == EINTR);
    return result > 0;
}

// Runs an OpenSSL call on the non-blocking socket until it completes, fails, or the deadline passes.
template <class Call> int untilDeadline(SSL* ssl, int sock, Clock::time_point deadline, Call call) {
    for (;;) {
        // SSL_get_error reads the thread's OpenSSL error queue, so entries left by an earlier call
        // could make this call's failure look like another kind.
        ERR_clear_error();
        const int result = call();
        if (result > 0)
            return result;
        const int error = SSL_get_error(ssl, result);
        // Only "want read" and "want write" are retried; a closed peer or a protocol error gives
        // -1 at once, as does a passed deadline.
        if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) ||
            !waitFor(sock, error, deadline))
            return -1;
    }
}

// On failure ip and port are left unchanged; for an address family other than IPv4 and IPv6, ip
// becomes empty and port is left.
void addressOf(int sock, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int result = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (result != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof(text));
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof(text));
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

// A TLS connection whose reads end at the deadline of the request being read.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(SSL* ssl, int sock) : ssl_(ssl), sock_(sock) {}

    void setReadDeadline(Clock::time_point deadline) { readDeadline_ = deadline; }

    bool is_readable() const override {
        // SSL_pending counts bytes OpenSSL has already decrypted and buffered, which poll cannot
        // see on the socket, so without it a buffered request could wait out its deadline.
        return SSL_pending(ssl_) > 0 || waitFor(sock_, SSL_ERROR_WANT_READ, readDeadline_);
    }
    bool is_writable() const override {
        return waitFor(sock_, SSL_ERROR_WANT_WRITE, Clock::now() + kWriteTime);
    }
    // Every read of one request shares the deadline set for it, so a client trickling bytes fails
    // once that request's time is up.
    ssize_t read(char* ptr, size_t size) override {
        return untilDeadline(ssl_, sock_, readDeadline_, [&] {
            return SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        });
    }
    ssize_t write(const char* ptr, size_t size) override {
        return untilDeadline(ssl_, sock_, Clock::now() + kWriteTime, [&] {
            return SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        });
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    SSL* const ssl_;
    const int sock_;
    // Until a deadline is set, it is the construction time, so a read fails at once.
    Clock::time_point readDeadline_ = Clock::now();
};

} // namespace

DeadlineSslServer::DeadlineSslServer(const char* certificateFile, const char* keyFile,
                                     std::chrono::milliseconds requestTime)
    : httplib::SSLServer(certificateFile, keyFile), requestTime_(requestTime) {
    new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
}

// Whether the client starts another request on the connection in time; false at once when the server stops.
bool DeadlineSslServer::nextRequestStarts(int sock) const {
    const auto deadline = Clock::now() + kKeepAliveTime;
    // Waits in slices of at most kStopCheckInterval, so a stop is noticed within about 100 ms
    // instead of after the full keep-alive time.
    while (is_running() && Clock::now() < deadline)
        if (waitFor(sock, SSL_ERROR_WANT_READ, std::min(deadline, Clock::now() + kStopCheckInterval)))
            return true;
    return false;
}

bool DeadlineSslServer::process_and_close_socket(socket_t sock) {
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    // SSL_new can give null, which the check below catches; SSL_free does nothing with null.
    SSL* ssl = SSL_new(ssl_context());
    bool served = false;
    if (ssl && SSL_set_fd(ssl, sock) == 1 &&
        untilDeadline(ssl, sock, Clock::now() + requestTime_, [&] { return SSL_accept(ssl); }) > 0) {
        DeadlineStream stream(ssl, sock);
        // left counts down from 5 to 1; from the second request on, a request already buffered by
        // OpenSSL skips the keep-alive wait.
        for (int left = kRequestsPerConnection; left > 0; --left) {
            // After the first request, the next may take a while to start; once it starts, it has its time.
            if (left != kRequestsPerConnection && SSL_pending(ssl) == 0 && !nextRequestStarts(sock))
                break;
            stream.setReadDeadline(Clock::now() + requestTime_);
            bool closed = false;
            // left == 1 sends this response as the connection's last; the callback hands the
            // connection's SSL object to the handlers, and closed is set when the exchange ends
            // the connection.
            served = process_request(stream, left == 1, closed,
                                     [ssl](httplib::Request& request) { request.ssl = ssl; });
            if (!served || closed)
                break;
        }
        // Reached only after a completed handshake.
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    // The result of the last request served; false when the handshake failed.
    return served;
}

} // namespace devserver
