/*
 * Runs a reading loop and, when a write is left unfinished, a writing loop, both as coroutines on
 * the event loop over one borrowed descriptor. watch() comes first; flushWith() does nothing
 * without it. Both loops hold the alive flag of their watch: release() sets it to false, and a
 * loop that wakes afterwards ends without touching this object.
 */
#include "server/storage/WatchedSocket.h"

#include <boost/asio/redirect_error.hpp>

namespace server {

void WatchedSocket::watch(int fd, std::function<void()> onReadable, std::function<void(const std::string&)> onFailure) {
    release();
    descriptor_ = std::make_unique<asio::posix::stream_descriptor>(loop_, fd);
    alive_ = std::make_shared<bool>(true);
    onFailure_ = std::move(onFailure);
    auto step = [onReadable = std::move(onReadable)] {
        onReadable();
        return true;
    };
    asio::co_spawn(loop_, whileReady(asio::posix::stream_descriptor::wait_read, alive_, step), asio::detached);
}

void WatchedSocket::flushWith(std::function<bool()> writeMore) {
    if (!descriptor_ || flushing_) return;
    // This copy still answers when writeMore itself releases the socket: the flag is then false
    // and no writing loop starts.
    const std::shared_ptr<bool> alive = alive_;
    if (!writeMore() || !*alive) return;
    flushing_ = true;
    auto step = [this, writeMore = std::move(writeMore)] {
        const bool more = writeMore();
        if (!more) flushing_ = false;
        return more;
    };
    asio::co_spawn(loop_, whileReady(asio::posix::stream_descriptor::wait_write, alive_, step), asio::detached);
}

void WatchedSocket::release() {
    if (!descriptor_) return;
    *alive_ = false;
    boost::system::error_code ignored;
    descriptor_->cancel(ignored);
    descriptor_->release();  // its owner closes it
    descriptor_.reset();
    flushing_ = false;
}

awaitable<void> WatchedSocket::whileReady(asio::posix::stream_descriptor::wait_type type, std::shared_ptr<bool> alive,
                                          std::function<bool()> step) {
    for (;;) {
        boost::system::error_code error;
        co_await descriptor_->async_wait(type, asio::redirect_error(asio::use_awaitable, error));
        // A cancelled wait also ends with an error, so the flag is read first; otherwise release()
        // would be reported as a failure.
        if (!*alive) co_return;
        if (error) {
            const auto onFailure = onFailure_;  // it releases this socket
            onFailure(error.message());
            co_return;
        }
        if (!step() || !*alive) co_return;
    }
}

}  // namespace server
