#pragma once
// The HTTP(S) listener: event-loop threads, each serving any number of keep-alive connections,
// so a client that keeps its connection open between requests costs a socket and a little memory,
// not a thread. A request's head is checked before its body is read (a body above its route's cap
// is refused unread), and the handler answers as a coroutine on the connection's own loop thread;
// work that blocks goes to the handler's blocking threads. stop() stops accepting, closes the idle
// connections, lets the requests in flight finish and answer, and then the loops end.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "server/support/AsioSupport.h"
#include "server/transport/HttpMessage.h"

namespace server {

class HttpHandler {
public:
    virtual ~HttpHandler() = default;
    // An answer that refuses the request from its head alone, before its body is read.
    virtual std::optional<HttpAnswer> refuseBeforeBody(const HttpRequest& head) = 0;
    // The answer, from the thread of the given loop.
    virtual awaitable<HttpAnswer> handle(HttpRequest& request, std::size_t loop) = 0;
    // The largest body any route takes.
    virtual std::size_t largestBody() const = 0;
};

struct HttpFrontSettings {
    std::string address;
    int port = 0;  // 0: any free port
    int loops = 1;
    bool reusePort = false;
    std::string certificateFile;  // both empty: plain HTTP
    std::string privateKeyFile;
    int keepAliveSeconds = 5;  // how long an idle connection is kept
    // A request, from its first byte, has the grace and then must have come at this rate on
    // average (its head and body together); an answer has as long to be written. A slow line
    // sends a large body in time, a trickle (slowloris) is cut soon after the grace.
    int readGraceSeconds = 10;
    int minimumBytesPerSecond = 1024;
    int handshakeSeconds = 3;  // for a TLS handshake: a connection that never starts one goes soon
    // Connections open at once from one address (an IPv6 /64), and in all; past either, a new
    // connection is closed as soon as it is accepted. 0 for maxConnections: what the process's
    // descriptor limit leaves after kDescriptorReserve.
    int maxConnectionsPerAddress = 256;
    int maxConnections = 0;
};

class HttpFront {
public:
    // Descriptors kept free of connections, for the database, Redis, files and the log.
    static constexpr int kDescriptorReserve = 128;

    // Binds the port; throws std::runtime_error saying what failed.
    HttpFront(HttpFrontSettings settings, HttpHandler& handler);
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    int port() const { return port_; }
    std::size_t loopCount() const { return loops_.size(); }
    asio::io_context& loop(std::size_t index);

    // Called on a loop's thread once stop() has let all its connections end, before the loop
    // ends: what the handler keeps open on that loop (its database connections) closes there.
    std::function<void(std::size_t loop)> onDrained;

    void start();
    void stop();  // safe from any thread, more than once
    // Connections closed at once for their address's cap or the total, or for want of descriptors.
    std::uint64_t refusedConnections() const { return refused_.load(); }
    void wait();  // until every loop has ended

private:
    struct Loop;
    struct Tls;
    template <typename Stream>
    awaitable<void> serve(Stream& stream, std::size_t loop);
    // The time by which a transfer that began at start must have moved bytes (the grace, then
    // the minimum rate).
    std::chrono::steady_clock::time_point transferDeadline(std::chrono::steady_clock::time_point start,
                                                           std::size_t bytes) const;
    awaitable<void> acceptConnections();
    awaitable<void> plainConnection(asio::ip::tcp::socket socket, std::size_t loop, std::string address);
    awaitable<void> secureConnection(asio::ip::tcp::socket socket, std::size_t loop, std::string address);
    void drainIfDone(std::size_t loop);
    // Whether a new connection from the address may be served; counts it when so.
    bool admit(const std::string& address);
    void release(const std::string& address);
    // Out of descriptors: the spare one closed, the waiting connection accepted and closed, the spare taken again.
    void shedOneConnection();

    HttpFrontSettings settings_;
    HttpHandler& handler_;
    std::vector<std::unique_ptr<Loop>> loops_;
    std::unique_ptr<Tls> tls_;
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::mutex admitted_;                        // guards open_ and total_
    std::unordered_map<std::string, int> open_;  // connections by address key
    int total_ = 0;
    int maxConnections_ = 0;
    std::atomic<std::uint64_t> refused_{0};
    int spareDescriptor_ = -1;
    std::size_t nextLoop_ = 0;
    int port_ = 0;
};

}  // namespace server
