// Keep-alive connections and the event loops that serve them: clients that keep their connection
// open between requests (as the game does) must not keep a new client waiting, however few the
// loops, and a request that waits on the database must not hold up the others on its loop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "ServerHarness.h"

namespace {

// One keep-alive HTTP/1.1 connection, read and written by hand so the test decides when it closes.
class KeepAliveConnection {
public:
    // A failed connect is only recorded, in connected_; send() then returns false and request()
    // returns 0, so the failure shows up as a missing answer in the test that made the client.
    explicit KeepAliveConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        timeval timeout{3, 0};  // an answer held back by a busy server fails the read, not the run
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // The object owns the descriptor, so copying is ruled out below: a second owner would close
    // the same number again, by then perhaps another client's socket.
    ~KeepAliveConnection() { ::close(fd_); }
    KeepAliveConnection(const KeepAliveConnection&) = delete;
    KeepAliveConnection& operator=(const KeepAliveConnection&) = delete;

    // The default request has no body and, being HTTP/1.1, leaves the connection open afterwards.
    // MSG_NOSIGNAL turns a write to a connection the server has closed into a false result instead
    // of a SIGPIPE that ends the test program. A partly taken request also counts as failed.
    bool send(const std::string& request = "GET /v1/db/unknown.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") {
        return connected_ &&
               ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
    }
    bool answerWaiting(int milliseconds) const {
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, milliseconds) == 1;
    }
    // The status of the next whole answer, or 0 when none came (closed, or nothing within 3 s).
    int answer() {
        // Bytes already received are examined before reading more, because one read may bring the
        // end of one answer and the start of the next. Reading first could wait 3 s for an answer
        // that is already here.
        for (;;) {
            const std::size_t headerEnd = received_.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                const std::size_t length = contentLength(received_.substr(0, headerEnd));
                // The 4 is the blank line's "\r\n\r\n". With headerEnd at 100 and a Content-Length
                // of 20, the answer is whole once 124 bytes are in.
                if (received_.size() >= headerEnd + 4 + length) {
                    // In "HTTP/1.1 200 OK" the three digits of the status start at index 9.
                    const int status = std::stoi(received_.substr(9, 3));
                    received_.erase(0, headerEnd + 4 + length);
                    return status;
                }
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection, and a negative result covers the
            // receive timeout as well as errors.
            if (n <= 0) return 0;
            received_.append(buffer, static_cast<std::size_t>(n));
        }
    }
    int request() { return send() ? answer() : 0; }

private:
    // The name is matched in exactly this spelling, and an answer without it is taken to have no
    // body. stoul stops at the line's "\r", so the headers that follow do no harm.
    static std::size_t contentLength(const std::string& headers) {
        const std::string name = "Content-Length: ";
        const std::size_t at = headers.find(name);
        return at == std::string::npos ? 0 : std::stoul(headers.substr(at + name.size()));
    }

    int fd_;
    bool connected_ = false;
    // Holds what has been read but not yet returned by answer(), and so carries over from one call
    // to the next.
    std::string received_;
};

TEST(Connections, ClientsKeepingTheirConnectionsOpenDoNotKeepANewClientWaiting) {
    servertest::ServerHarness harness([](server::ServerConfig& config) { config.threads = 2; });
    std::vector<std::unique_ptr<KeepAliveConnection>> idle;
    // Six open clients against two loops: if a connection occupied its loop while idle, the third
    // client would already go unanswered.
    for (int client = 0; client < 6; ++client) {
        idle.push_back(std::make_unique<KeepAliveConnection>(harness.server().port()));
        EXPECT_EQ(idle.back()->request(), 200) << "client " << client;
    }
    KeepAliveConnection newcomer(harness.server().port());
    EXPECT_EQ(newcomer.request(), 200);
    // A second request on the old connections shows that the server did not make room for the
    // newcomer by closing them.
    for (std::size_t client = 0; client < idle.size(); ++client)
        EXPECT_EQ(idle[client]->request(), 200) << "client " << client << ": its connection was not kept";
}

TEST(Connections, MalformedRequestsAreAnsweredAndTheServerServesOn) {
    servertest::ServerHarness harness([](server::ServerConfig& config) { config.threads = 1; });
    // The head is left unfinished so that each case can add its own length headers and the closing
    // blank line. The expected statuses concern those headers, not the bearer token.
    const std::string slot = "PUT /v1/slots/s HTTP/1.1\r\nHost: h\r\nAuthorization: Bearer " + std::string(64, 'a');
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    // The oversized body is announced but never sent, so 413 has to come from the header alone; a
    // server waiting for the bytes would leave answer() to time out with 0.
    const Case cases[] = {
        {"not HTTP", "HELLO THERE\r\n\r\n", 400},
        {"a bad escape in the path", "GET /v1/db/%zz.json HTTP/1.1\r\nHost: h\r\n\r\n", 400},
        {"a head above 16 KiB", "GET /healthz HTTP/1.1\r\nHost: h\r\nX-Pad: " + std::string(20000, 'p') + "\r\n\r\n",
         431},
        {"a length that is not a number", slot + "\r\nContent-Length: 12x\r\n\r\n", 400},
        {"a chunked body", slot + "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 411},
        {"an identity coding beside a length", slot + "\r\nTransfer-Encoding: identity\r\nContent-Length: 2\r\n\r\n{}",
         400},
        {"a body above the route's cap", slot + "\r\nContent-Length: 99999999\r\n\r\n", 413},
        {"no such route", "POST /v1/nowhere HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n{}", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh connection, so unread bytes of one bad request cannot be taken
        // for the start of the next.
        KeepAliveConnection connection(harness.server().port());
        ASSERT_TRUE(connection.send(c.request));
        EXPECT_EQ(connection.answer(), c.status);
    }
    // With a single loop, a case that had stalled or ended it would leave this ordinary request
    // unanswered.
    KeepAliveConnection after(harness.server().port());
    EXPECT_EQ(after.request(), 200);
}

TEST(Connections, OneLoopServesManyOpenConnectionsInTurn) {
    servertest::ServerHarness harness([](server::ServerConfig& config) { config.threads = 1; });
    std::vector<std::unique_ptr<KeepAliveConnection>> clients;
    // All 200 requests are sent before the first answer is read, so the one loop has many
    // connections open at once.
    for (int client = 0; client < 200; ++client) {
        clients.push_back(std::make_unique<KeepAliveConnection>(harness.server().port()));
        ASSERT_TRUE(clients.back()->send()) << "client " << client;
    }
    for (std::size_t client = 0; client < clients.size(); ++client)
        EXPECT_EQ(clients[client]->answer(), 200) << "client " << client;
    // Every seventh client, from 0 to 196, asks again: 29 connections sampled for having been
    // kept.
    for (std::size_t client = 0; client < clients.size(); client += 7)
        EXPECT_EQ(clients[client]->request(), 200) << "client " << client << ": its connection was not kept";
}

TEST(Connections, ARequestWaitingForALockedRowDoesNotHoldUpTheOthersOnItsLoop) {
    servertest::ServerHarness harness([](server::ServerConfig& config) { config.threads = 1; });
    const std::string token = harness.newPlayer("Waiter")["token"];
    // Creates the row to be locked and brings it to version 1, which the waiting rewrite names as
    // its base.
    ASSERT_EQ(harness.call("PUT", "/v1/slots/s", {{"base_version", 0}, {"data", ""}}, token).status, 200);

    pqxx::connection holder(harness.config().postgresConnection);
    pqxx::work hold(holder);
    // The row lock lasts as long as this transaction, so the server's rewrite of the slot must
    // wait until hold ends.
    hold.exec("SELECT 1 FROM slots WHERE name = 's' FOR UPDATE");
    // The call blocks until answered, hence its own thread. Until hold.abort(), use EXPECT rather
    // than ASSERT: an early return would destroy this future before hold, and its destructor waits
    // for a PUT that is itself waiting for the row.
    auto waiting = std::async(std::launch::async, [&] {
        return harness.call("PUT", "/v1/slots/s", {{"base_version", 1}, {"data", "AAEC"}}, token);
    });
    // Another player's reads and writes on the same loop, while the rewrite waits for the row.
    const std::string other = harness.newPlayer("Other")["token"];
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(harness.call("GET", "/v1/boards/lumen.leaderboard.endless_best/top").status, 200) << i;
        EXPECT_EQ(
            harness.call("POST", "/v1/boards/lumen.leaderboard.endless_best/scores", {{"score", 10 + i}}, other).status,
            200)
            << i;
    }
    // A zero wait only looks at the state. Had the PUT finished already, the calls above would
    // have proved nothing about a waiting request.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
        << "the row was not waited for";
    hold.abort();
    const auto written = waiting.get();
    EXPECT_EQ(written.status, 200) << written.text;
    // The lock changed nothing in the row, so base version 1 still matched and the rewrite made it
    // 2.
    EXPECT_EQ(written.body["version"], 2);
}

}  // namespace
