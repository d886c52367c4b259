#pragma once
// A server on 127.0.0.1 (a free port) that answers every connection with one fixed HTTP reply,
// sent whole up to `atOnce` bytes and then one byte every `interval`: the slowest reply that
// never trips a per-read time-out. It serves one connection at a time and stops when it is
// destroyed, when the client goes away, or after the reply's last byte.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace servicestest {

class DrippingServer {
public:
    DrippingServer(std::string reply, std::size_t atOnce, std::chrono::milliseconds interval)
        : reply_(std::move(reply)), atOnce_(atOnce), interval_(interval) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~DrippingServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        ::close(listener_);
    }
    DrippingServer(const DrippingServer&) = delete;
    DrippingServer& operator=(const DrippingServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Bytes sent so far, over all connections.
    std::size_t bytesSent() const { return sent_.load(); }

private:
    bool stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }
    // Waits for `span` or until the server stops; true when it should go on.
    bool pause(std::chrono::milliseconds span) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, span, [this] { return stopping_; });
    }

    void serve() {
        while (!stopping()) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            drip(connection);
            ::close(connection);
        }
    }

    void drip(int connection) {
        std::size_t at = 0;
        while (at < reply_.size()) {
            const std::size_t chunk = at < atOnce_ ? atOnce_ - at : 1;
            const ssize_t put = ::send(connection, reply_.data() + at, chunk, MSG_NOSIGNAL);
            if (put <= 0) return;  // the client went away
            at += static_cast<std::size_t>(put);
            sent_ += static_cast<std::size_t>(put);
            if (at >= atOnce_ && !pause(interval_)) return;
        }
    }

    const std::string reply_;
    const std::size_t atOnce_;
    const std::chrono::milliseconds interval_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<std::size_t> sent_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace servicestest
