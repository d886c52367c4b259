#pragma once
// The socket of a connection that another library owns and reads (libpq, hiredis), watched on an
// event loop: a handler runs whenever it can be read, a writer runs again whenever it can take
// more, and release() stops both and leaves the descriptor to its owner to close. ConnectGate
// lets one attempt at a time open such a connection on the blocking threads; the callers that
// come meanwhile wait for its outcome.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/posix/stream_descriptor.hpp>

#include "server/support/AsioSupport.h"

namespace server {

class WatchedSocket {
public:
    explicit WatchedSocket(asio::io_context& loop) : loop_(loop) {}
    ~WatchedSocket() { release(); }
    WatchedSocket(const WatchedSocket&) = delete;
    WatchedSocket& operator=(const WatchedSocket&) = delete;

    // Watches fd: onReadable whenever it can be read; onFailure with the reason when it fails.
    void watch(int fd, std::function<void()> onReadable, std::function<void(const std::string&)> onFailure);
    // writeMore writes what the socket takes and answers whether some is left; it runs again
    // whenever the socket can take more, until nothing is left.
    void flushWith(std::function<bool()> writeMore);
    void release();

private:
    awaitable<void> whileReady(asio::posix::stream_descriptor::wait_type type, std::shared_ptr<bool> alive,
                               std::function<bool()> step);

    asio::io_context& loop_;
    std::unique_ptr<asio::posix::stream_descriptor> descriptor_;
    std::shared_ptr<bool> alive_;  // false once released: the waits under way end quietly
    std::function<void(const std::string&)> onFailure_;
    bool flushing_ = false;
};

class ConnectGate {
public:
    // Runs open on the blocking threads and hands its result to adopt, or waits for the attempt
    // under way. Never throws: an attempt that failed leaves its reason in lastFailure().
    template <typename Open, typename Adopt>
    awaitable<void> pass(asio::thread_pool& blocking, Open open, Adopt adopt) {
        if (opening_) {
            auto wait = [this](std::function<void(std::exception_ptr, bool)> resume) {
                waiting_.push_back([resume] { resume(nullptr, true); });
            };
            co_await suspendUntil<bool>(wait);
            co_return;
        }
        opening_ = true;
        try {
            auto opened = co_await offload(blocking, open);
            adopt(opened);
        } catch (const std::exception& e) {
            lastFailure_ = e.what();
        }
        opening_ = false;
        for (const std::function<void()>& wake : std::exchange(waiting_, {})) wake();
    }
    const std::string& lastFailure() const { return lastFailure_; }

private:
    bool opening_ = false;
    std::string lastFailure_ = "not connected yet";
    std::vector<std::function<void()>> waiting_;
};

}  // namespace server
