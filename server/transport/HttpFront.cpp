/*
 * Accepts TCP connections on one listening socket and serves HTTP over them, plain or through TLS,
 * with coroutines spread over event loops that run one thread each. The accept coroutine runs on
 * the first loop and deals the sockets out in turn; admit counts a connection, serve answers its
 * requests one by one, and release gives the count back. The list, count and flags in a Loop are
 * touched on that loop's thread alone and need no lock, while the counts by address are shared and
 * sit behind a mutex. After stop, drainIfDone lets a loop end once its last connection has been
 * served.
 */
#include "server/transport/HttpFront.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <list>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "protocol/Keys.h"
#include "protocol/Statuses.h"
#include "server/support/Log.h"
#include "server/transport/RateLimits.h"

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kReadPiece = 4096;
// The order counts, because the constructor turns on the server's preference: the first entry that
// the client also offers and the certificate fits is used. The list has no say over TLS 1.3, whose
// suites OpenSSL sets separately.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";

// The request's head in the routes' form; false for a target that does not decode.
bool headOf(const http::request<http::string_body>& message, const std::string& remote, HttpRequest& request) {
    // The method is taken as text rather than as the library's enum, so one the library has no
    // value for still reaches the routes as it was sent.
    request.method = std::string(message.method_string());
    request.remoteAddress = remote;
    for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
    return readTarget(std::string(message.target()), request);
}

// An answer made by the front itself. It closes the connection because the rest of the message may
// be unread, and then nobody knows where the next request would start.
HttpAnswer errorAnswer(int status, const std::string& message) {
    HttpAnswer answer;
    answer.status = status;
    answer.body = nlohmann::json({{protocol::kError, message}}).dump();
    answer.close = true;
    return answer;
}

// What a failed read of a request's head or body is answered with; nullopt: close without one
// (the client went, or was idle too long).
std::optional<HttpAnswer> answerToReadError(const beast::error_code& error) {
    if (error == http::error::body_limit)
        return errorAnswer(protocol::kTooLarge, "the body is larger than any route takes");
    if (error == http::error::header_limit)
        return errorAnswer(protocol::kHeadTooLarge, "the request's head is too large");
    if (error == http::error::bad_content_length) return errorAnswer(protocol::kBadRequest, "bad Content-Length");
    // What is left in the parser's own error category is a malformed message; categories are told
    // apart by their address. Two errors of that category only say that the client closed, between
    // requests or in the middle of one, so they are left out. Timeouts and socket errors belong to
    // other categories and fall through to nullopt.
    if (&error.category() == &http::make_error_code(http::error::bad_target).category() &&
        error != http::error::end_of_stream && error != http::error::partial_message)
        return errorAnswer(protocol::kBadRequest, "malformed request");
    return std::nullopt;
}

}  // namespace

// What one event loop's thread works on. Other threads change the fields below only by posting to
// the context.
struct HttpFront::Loop {
    asio::io_context context{1};
    // Without this guard run() would return as soon as the loop had nothing pending, for example
    // before its first connection. Resetting it is what lets the thread end.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning{context.get_executor()};
    // The connections of this loop: each one's way to be closed while it waits for a request.
    std::list<std::function<void()>*> idle;
    // Counts the serve calls in progress, so a connection still in its TLS handshake, or already
    // past its last answer, is not in it.
    std::size_t connections = 0;
    // The loop's own copy of the stop flag, set on its thread in the same step that closes the
    // idle connections, so that serve sees both or neither.
    bool stopping = false;
    // Keeps onDrained to one call, though drainIfDone can run again.
    bool drained = false;
};

// A null pointer to this marks a plain HTTP front, and the header gets by without the SSL
// includes.
struct HttpFront::Tls {
    asio::ssl::context context{asio::ssl::context::tls_server};
};

HttpFront::HttpFront(HttpFrontSettings settings, HttpHandler& handler)
    : settings_(std::move(settings)), handler_(handler) {
    // At least one loop is made even for a setting of 0 or less, since the acceptor needs the
    // first one.
    for (int i = 0; i < std::max(1, settings_.loops); ++i) loops_.push_back(std::make_unique<Loop>());
    if (!settings_.certificateFile.empty()) {
        tls_ = std::make_unique<Tls>();
        tls_->context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                                  asio::ssl::context::no_tlsv1_1);
        // TLS 1.2 with forward secrecy and an AEAD cipher only (TLS 1.3 has nothing else): a key
        // stolen later reads no recorded session. DHE takes OpenSSL's own parameters.
        SSL_CTX* native = tls_->context.native_handle();
        if (SSL_CTX_set_cipher_list(native, kTls12Ciphers) != 1 || SSL_CTX_set_dh_auto(native, 1) != 1)
            throw std::runtime_error("the TLS 1.2 cipher list is refused by this OpenSSL");
        SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE);
        boost::system::error_code error;
        tls_->context.use_certificate_chain_file(settings_.certificateFile, error);
        // The key is read only if the certificate was, so the error kept is that of the first step
        // to fail.
        if (!error) tls_->context.use_private_key_file(settings_.privateKeyFile, asio::ssl::context::pem, error);
        if (error)
            throw std::runtime_error("the TLS certificate " + settings_.certificateFile + " or its key " +
                                     settings_.privateKeyFile + " cannot be loaded");
    }
    boost::system::error_code error;
    const auto address = asio::ip::make_address(settings_.address, error);
    if (error) throw std::runtime_error("cannot listen on " + settings_.address + ": not an address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(settings_.port));
    acceptor_ = std::make_unique<tcp::acceptor>(loops_.front()->context);
    // From here each step runs only while the ones before it succeeded, and the single throw below
    // reports the first failure.
    acceptor_->open(endpoint.protocol(), error);
    // Lets a restarted server bind its port while connections of the previous run are still in
    // TIME_WAIT. Like the option below, it has to be set before bind to have an effect.
    if (!error) acceptor_->set_option(tcp::acceptor::reuse_address(true), error);
    if (!error && settings_.reusePort) {
        const int on = 1;
        if (::setsockopt(acceptor_->native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
            error = boost::system::error_code(errno, boost::system::system_category());
    }
    if (!error) acceptor_->bind(endpoint, error);
    if (!error) acceptor_->listen(asio::socket_base::max_listen_connections, error);
    if (error)
        throw std::runtime_error("cannot listen on " + settings_.address + ":" + std::to_string(settings_.port) + ": " +
                                 error.message());
    // Read back from the socket, because for a configured port of 0 the system has picked one.
    port_ = acceptor_->local_endpoint().port();
    maxConnections_ = settings_.maxConnections;
    // With a limit of 1024 descriptors, 128 are held back and 896 connections allowed. With a
    // limit of 100, half is held back instead of the whole reserve, leaving 50. The result is
    // never under 16, and a huge or unlimited setting is treated as 1 << 20, which also keeps the
    // cast to int in range.
    if (maxConnections_ <= 0) {
        rlimit limit{};
        const rlim_t descriptors = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
        maxConnections_ = static_cast<int>(std::max<rlim_t>(
            16, std::min<rlim_t>(descriptors, 1 << 20) - std::min<rlim_t>(descriptors / 2, kDescriptorReserve)));
    }
    // Opened last, after everything that can throw, because the destructor that closes it does not
    // run for a constructor that threw.
    spareDescriptor_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Runs on the accepting loop while release runs on the connections' loops, hence the lock. A
// per-address setting of 0 or less turns that cap off; the total still holds.
bool HttpFront::admit(const std::string& address) {
    const std::lock_guard lock(admitted_);
    int& fromAddress = open_[address];
    if (total_ >= maxConnections_ ||
        (settings_.maxConnectionsPerAddress > 0 && fromAddress >= settings_.maxConnectionsPerAddress)) {
        // Looking the address up has created an entry with a count of 0. It is dropped again, or
        // refused addresses would pile up in the map.
        if (fromAddress == 0) open_.erase(address);
        ++refused_;
        return false;
    }
    ++fromAddress;
    ++total_;
    return true;
}

// Has to be called once for each successful admit, with the same key. The entry goes when its
// count reaches 0, so the map holds only addresses with open connections.
void HttpFront::release(const std::string& address) {
    const std::lock_guard lock(admitted_);
    const auto it = open_.find(address);
    if (it != open_.end() && --it->second <= 0) open_.erase(it);
    --total_;
}

// A failed accept for want of descriptors leaves the connection in the queue, so the next accept
// would fail on it at once, over and over. Closing the spare descriptor frees a slot to take that
// connection off the queue.
void HttpFront::shedOneConnection() {
    if (spareDescriptor_ >= 0) ::close(spareDescriptor_);
    const int waiting = ::accept4(acceptor_->native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (waiting >= 0) {
        ::close(waiting);
        ++refused_;
    }
    // If another thread took the slot in between, this is -1; the next call then skips the close
    // and tries to take a spare again.
    spareDescriptor_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// The index must be below loopCount(); it is not checked.
asio::io_context& HttpFront::loop(std::size_t index) { return loops_[index]->context; }

// Blocks until the requests in flight are answered. The threads must be gone before the members
// are, as the coroutines on them use the loops, the handler and the counts.
HttpFront::~HttpFront() {
    stop();
    wait();
    if (spareDescriptor_ >= 0) ::close(spareDescriptor_);
}

void HttpFront::start() {
    asio::co_spawn(loops_.front()->context, acceptConnections(), asio::detached);
    // The reference to the context stays good because each Loop is held by pointer and does not
    // move.
    for (auto& loop : loops_) threads_.emplace_back([&context = loop->context] { context.run(); });
}

void HttpFront::stop() {
    if (stopping_.exchange(true)) return;
    // The acceptor is used on the first loop's thread, so it is closed there too. That ends the
    // pending accept with operation_aborted, on which acceptConnections leaves its loop.
    asio::post(loops_.front()->context, [this] {
        boost::system::error_code ignored;
        acceptor_->close(ignored);
    });
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        asio::post(loops_[i]->context, [this, i] {
            Loop& loop = *loops_[i];
            loop.stopping = true;
            // Walks a copy, so a connection that takes itself off the list cannot upset the
            // iteration.
            for (std::function<void()>* closeIdle : std::list(loop.idle)) (*closeIdle)();
            // For a loop without connections, where no serve is left to make this call.
            drainIfDone(i);
        });
    }
}

// Must not be called on a loop's thread, which would then wait for itself. Returns at once if
// start was never called.
void HttpFront::wait() {
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
    threads_.clear();
}

// Called when stop reaches the loop and whenever a serve ends; the call that finds nothing left
// goes through. With two connections busy at stop, the first two calls return early and the one
// after the second connection does the work.
void HttpFront::drainIfDone(std::size_t index) {
    Loop& loop = *loops_[index];
    if (!loop.stopping || loop.connections > 0 || loop.drained) return;
    loop.drained = true;
    // Comes before the guard is reset, so the loop is still running for whatever the callback
    // starts on it.
    if (onDrained) onDrained(index);
    loop.keepRunning.reset();  // the loop ends once what is left of it has run
}

awaitable<void> HttpFront::acceptConnections() {
    asio::steady_timer pause(loops_.front()->context);
    while (!stopping_) {
        // Round robin: with three loops the sockets go to 0, 1, 2, 0 and so on. Only this
        // coroutine uses nextLoop_, so it needs no lock.
        const std::size_t index = nextLoop_++ % loops_.size();
        boost::system::error_code error;
        // The socket is created on the chosen loop's context, so its later operations complete on
        // that loop's thread although the accept itself runs on the first.
        tcp::socket socket =
            co_await acceptor_->async_accept(loops_[index]->context, asio::redirect_error(asio::use_awaitable, error));
        if (error == asio::error::operation_aborted || stopping_) break;
        if (error == boost::system::errc::too_many_files_open ||
            error == boost::system::errc::too_many_files_open_in_system) {
            // The connection waiting is closed on the spare descriptor rather than left to time out.
            shedOneConnection();
            continue;
        }
        if (error) {
            // Out of memory for sockets, or the like: wait a moment rather than spin.
            logWarning("cannot accept a connection: " + error.message());
            pause.expires_after(std::chrono::milliseconds(100));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
            continue;
        }
        // Fails when the client has already gone. Such a connection is closed without reaching
        // admit, and so is not counted as refused.
        const auto peer = socket.remote_endpoint(error);
        const std::string address = error ? std::string() : RateLimits::addressKey(peer.address().to_string());
        if (error || !admit(address)) {
            socket.close(error);
            continue;
        }
        // Small answers go out at once instead of waiting for earlier data to be acknowledged. A
        // failure here costs only latency and is ignored.
        socket.set_option(tcp::no_delay(true), error);
        if (tls_) {
            // From here the connection's coroutine owns the socket and the duty to release the
            // address. Both are passed by value, because it outlives this round of the loop.
            asio::co_spawn(loops_[index]->context, secureConnection(std::move(socket), index, address), asio::detached);
        } else {
            asio::co_spawn(loops_[index]->context, plainConnection(std::move(socket), index, address), asio::detached);
        }
    }
}

awaitable<void> HttpFront::plainConnection(tcp::socket socket, std::size_t loop, std::string address) {
    beast::tcp_stream stream(std::move(socket));
    co_await serve(stream, loop);
    beast::error_code error;
    // Closes the sending side only: the client sees the end of the answer while its own bytes can
    // still be received.
    stream.socket().shutdown(tcp::socket::shutdown_send, error);
    // A refusal answered before its body was read (413, say) closes with the body still arriving;
    // a socket closed over unread bytes sends a reset, which can reach the client before the
    // answer does. So what still comes is read and dropped until the client closes, for a second
    // and a bounded number of bytes at most.
    stream.expires_after(std::chrono::seconds(1));
    std::array<char, 16 * 1024> sink;
    // With a largest body of 1 MiB this stops after about 4 MiB. For a handler whose largest body
    // is 0 the limit is 0 too, and nothing is read.
    for (std::size_t dropped = 0; !error && dropped < 4 * handler_.largestBody();) {
        dropped +=
            co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(asio::use_awaitable, error));
    }
    release(address);
}

awaitable<void> HttpFront::secureConnection(tcp::socket socket, std::size_t loop, std::string address) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), tls_->context);
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(settings_.handshakeSeconds));
    beast::error_code error;
    co_await stream.async_handshake(asio::ssl::stream_base::server, asio::redirect_error(asio::use_awaitable, error));
    if (!error) {  // else not TLS, too slow, or no certificate it trusts: nothing to answer
        co_await serve(stream, loop);
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(1));
        // Sends the TLS closing message and waits for the client's, under the one-second limit
        // just set.
        co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, error));
    }
    beast::get_lowest_layer(stream).close();
    release(address);
}

std::chrono::steady_clock::time_point HttpFront::transferDeadline(std::chrono::steady_clock::time_point start,
                                                                  std::size_t bytes) const {
    // At the defaults (10 seconds, 1024 bytes a second) a transfer that has moved nothing has
    // until 10 seconds after its start, and one that has moved 102400 bytes until 110 seconds
    // after it. The floor of 1 avoids a division by zero, and the microseconds give even a few
    // bytes their share.
    const auto earned = std::chrono::microseconds(static_cast<std::int64_t>(
        static_cast<double>(bytes) * 1e6 / static_cast<double>(std::max(1, settings_.minimumBytesPerSecond))));
    return start + std::chrono::seconds(settings_.readGraceSeconds) + earned;
}

namespace {

// Reads the request's head, then its body, into the parser, the deadline moving out with every
// byte that arrives: bytes received earn their time at the minimum rate. The parser takes a head
// only once it is whole (it would read on under one deadline), so the head's bytes are read here
// until its blank line is there or it is past the limit, which the parser then refuses.
template <typename Stream, typename Deadline>
awaitable<beast::error_code> readAtMinimumRate(Stream& stream, beast::flat_buffer& buffer,
                                               http::request_parser<http::string_body>& parser, bool headOnly,
                                               std::size_t& received, const Deadline& deadline) {
    beast::error_code error;
    // Built anew on each call, since prepare may move the buffer's memory.
    auto held = [&] { return std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()); };
    while (headOnly && held().find("\r\n\r\n") == std::string_view::npos && buffer.size() <= kHeaderLimit) {
        beast::get_lowest_layer(stream).expires_at(deadline(received));
        const std::size_t got = co_await stream.async_read_some(buffer.prepare(kReadPiece),
                                                                asio::redirect_error(asio::use_awaitable, error));
        buffer.commit(got);
        received += got;
        if (error) co_return error;
    }
    // For a head this stops at the blank line, and any body bytes read along with it stay in the
    // buffer for the second call.
    while (!(headOnly ? parser.is_header_done() : parser.is_done())) {
        beast::get_lowest_layer(stream).expires_at(deadline(received));
        const std::size_t before = buffer.size();
        const std::size_t parsed =
            co_await http::async_read_some(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, error));
        // What came off the socket is the buffer's growth plus what the parser consumed. With 100
        // bytes held, 50 read and 120 parsed, 30 remain: 30 + 120 - 100 = 50.
        received += buffer.size() + parsed - before;
        if (error) break;
    }
    co_return error;
}

}  // namespace

// One connection's requests, one after another, until it closes, idles too long or the front stops.
template <typename Stream>
awaitable<void> HttpFront::serve(Stream& stream, std::size_t index) {
    Loop& loop = *loops_[index];
    // Undone at the end of the function. The request loop is left by break alone, so that the
    // clean-up there is reached.
    ++loop.connections;
    // Cancelling ends the pending read with an error, on which the request loop breaks. The idle
    // list holds a pointer to this local, so it must be off the list before the function ends.
    std::function<void()> closeIdle = [&stream] { beast::get_lowest_layer(stream).cancel(); };
    // end() stands for not being in the list. List iterators stay valid while other connections
    // come and go.
    auto idleEntry = loop.idle.end();
    auto setIdle = [&](bool idle) {
        if (idle && idleEntry == loop.idle.end()) idleEntry = loop.idle.insert(loop.idle.end(), &closeIdle);
        if (!idle && idleEntry != loop.idle.end()) idleEntry = (loop.idle.erase(idleEntry), loop.idle.end());
    };
    std::string remote;
    {
        beast::error_code error;
        const auto peer = beast::get_lowest_layer(stream).socket().remote_endpoint(error);
        if (!error) remote = peer.address().to_string();
    }
    // Lives across requests: a client that sends several without waiting may have the start of the
    // next one in here already.
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.header_limit(kHeaderLimit);
        parser.body_limit(handler_.largestBody());
        beast::error_code error;
        const bool waiting = buffer.size() == 0;
        setIdle(waiting);
        // Nothing suspends between joining the idle list and this test, so stop either finds the
        // entry or has already set the flag.
        if (loop.stopping && waiting) break;
        if (waiting) {  // the next request's first bytes, within the keep-alive time
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(settings_.keepAliveSeconds));
            const std::size_t got = co_await stream.async_read_some(buffer.prepare(kReadPiece),
                                                                    asio::redirect_error(asio::use_awaitable, error));
            buffer.commit(got);
            if (error) break;  // closed, idle too long, or the front stops
        }
        setIdle(false);
        // Time starts with the request's first bytes, so idling before it uses up none of the
        // grace. Bytes already in the buffer are not added to received and earn no extra time.
        const auto requestStart = std::chrono::steady_clock::now();
        std::size_t received = 0;
        auto deadline = [&](std::size_t bytes) { return transferDeadline(requestStart, bytes); };
        error = co_await readAtMinimumRate(stream, buffer, parser, true, received, deadline);
        std::optional<HttpAnswer> answer;
        HttpRequest request;
        bool keepAlive = false;
        if (error) {
            answer = answerToReadError(error);
            if (!answer) break;
        } else if (!headOf(parser.get(), remote, request)) {
            answer = errorAnswer(protocol::kBadRequest, "malformed request target");
        } else {
            keepAlive = parser.get().keep_alive();
            answer = handler_.refuseBeforeBody(request);
            if (answer) answer->close = true;  // its body, unread, would be taken for the next request
        }
        if (!answer) {
            if (!parser.is_done()) {
                if (const auto expect = request.header("Expect"); expect && beast::iequals(*expect, "100-continue")) {
                    // Sent only after the head was accepted, so a client that waits for it never
                    // sends a body that is refused.
                    http::response<http::empty_body> proceed{http::status::continue_, parser.get().version()};
                    co_await http::async_write(stream, proceed, asio::redirect_error(asio::use_awaitable, error));
                    if (error) break;
                }
                // Same start and same running count as for the head, so the body does not get a
                // second grace.
                error = co_await readAtMinimumRate(stream, buffer, parser, false, received, deadline);
            }
            if (error) {
                answer = answerToReadError(error);
                if (!answer) break;
            } else {
                request.body = std::move(parser.get().body());
                // The connection is off the idle list while this runs, so stop does not cancel it.
                answer = co_await handler_.handle(request, index);
            }
        }
        // Looks at the stop flag after the handler has finished: a stop that came meanwhile makes
        // this the last answer.
        keepAlive = keepAlive && !answer->close && !loop.stopping;
        http::response<http::string_body> response{static_cast<http::status>(answer->status), 11};
        response.set(http::field::content_type, answer->contentType);
        // set replaces, so a name given twice keeps its last value, and a Content-Type here
        // overrides the one above.
        for (const auto& [name, value] : answer->headers) response.set(name, value);
        response.body() = std::move(answer->body);
        response.keep_alive(keepAlive);
        // Works out Content-Length from the body, so it comes after the body is in place.
        response.prepare_payload();
        // The whole size is credited up front: at the defaults, 51200 bytes have 10 + 50 = 60
        // seconds.
        beast::get_lowest_layer(stream).expires_at(
            transferDeadline(std::chrono::steady_clock::now(), response.body().size()));
        co_await http::async_write(stream, response, asio::redirect_error(asio::use_awaitable, error));
        if (error || !keepAlive) break;
    }
    setIdle(false);
    --loop.connections;
    drainIfDone(index);
}

}  // namespace server
