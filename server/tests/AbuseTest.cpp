// What an attacker tries against the server: floods of password guesses, a stolen session token,
// floods of connections. Each case shows the attack served without harm to the others.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "ServerHarness.h"
#include "protocol/Bounds.h"
#include "server/domain/GuessLimits.h"
#include "server/support/Crypto.h"

#include <pqxx/pqxx>

namespace servertest {
namespace {

using namespace std::chrono_literals;

// Sixteen threads send 64 guesses at one account, far more than the pool takes in, so some are
// hashed and answered 401 and others are refused with 503. Meanwhile the player's slot reads,
// which need no hash, must all succeed.
TEST(Abuse, AFloodOfPasswordSignInsIsAnswered503WithRetryAfterWhileOtherRoutesServeOn) {
    ServerHarness harness([](server::ServerConfig& config) {
        config.argon2 = {8192, 2, 1};  // a hash long enough for sign-ins to queue behind one another
        // One thread, two places in the queue and a deadline of 200 ms: a guess is refused when
        // two others already wait, or when its own wait runs past the deadline.
        config.passwordPool = {1, 2, 200ms};
        config.guessLimits.freeAttempts = 0;  // the pool alone is under test
    });
    const nlohmann::json player = harness.newPlayer("Victim");
    const std::string token = player["token"];
    ASSERT_EQ(harness.call("PUT", "/v1/account/credentials", {{"name", "victim"}, {"password", "correct horse"}}, token)
                  .status,
              200);
    ASSERT_EQ(harness.call("PUT", "/v1/slots/main", {{"base_version", 0}, {"data", "AAAA"}}, token).status, 200);

    // Atomic because all the guessers write them; they are checked only after the threads have
    // been joined.
    std::atomic<int> refused{0}, wrong{0}, other{0};
    std::atomic<bool> retryAfterGiven{true};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 16; ++i)
        guessers.emplace_back([&] {
            for (int attempt = 0; attempt < 4; ++attempt) {
                const Answer answer = harness.call(
                    "POST", "/v1/auth/password", {{"name", "victim"}, {"password", "guess" + std::to_string(attempt)}});
                if (answer.status == 503) {
                    ++refused;
                    // A deadline of 200 ms makes the pool ask for 1 second, the least expected
                    // here. The test for an empty header comes first because std::stoi throws on
                    // empty text, and an exception leaving a thread ends the process.
                    if (answer.header("Retry-After").empty() || std::stoi(answer.header("Retry-After")) < 1)
                        retryAfterGiven = false;
                } else if (answer.status == 401) {
                    ++wrong;
                } else {
                    // A 429 from the guess limits would land here and fail the test, since only
                    // the pool is meant to refuse.
                    ++other;
                }
            }
        });
    int slotReads = 0;
    // Runs on the main thread alongside the guessers, before they are joined; each answer of 200
    // adds one.
    for (int i = 0; i < 10; ++i) slotReads += harness.call("GET", "/v1/slots/main", nullptr, token).status == 200;
    for (std::thread& guesser : guessers) guesser.join();

    EXPECT_EQ(slotReads, 10);
    EXPECT_GT(refused.load(), 0) << "every guess waited its turn for a hash";
    EXPECT_GT(wrong.load(), 0) << "the pool checked none";
    EXPECT_EQ(other.load(), 0);
    EXPECT_TRUE(retryAfterGiven.load());
    // Once the flood is over, the owner signs in.
    const Answer owner = harness.call("POST", "/v1/auth/password", {{"name", "victim"}, {"password", "correct horse"}});
    EXPECT_EQ(owner.status, 200) << owner.text;
}

// A password sign-in from the given address (behind the trusted proxy 127.0.0.1), with an installation's device.
Answer signInFrom(ServerHarness& harness, const std::string& address, const std::string& password,
                  const nlohmann::json& device = nullptr) {
    httplib::Client client("127.0.0.1", harness.server().port());
    // The name is fixed, so a test that uses this helper must call its account "owner".
    nlohmann::json body = {{"name", "owner"}, {"password", password}};
    // Adds device_id and device_secret to the body; the default null adds neither.
    if (device.is_object()) body.update(device);
    const auto result =
        client.Post("/v1/auth/password", {{"X-Forwarded-For", address}}, body.dump(), "application/json");
    Answer answer;
    // Without a response the Answer goes back as it was constructed, for the caller's status check
    // to judge.
    if (!result) return answer;
    answer.status = result->status;
    answer.headers = result->headers;
    // Parsed without exceptions: a body that is not JSON becomes a discarded value instead of
    // ending the test.
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    return answer;
}

// Wrong guesses are counted per account, whatever address they come from, so changing addresses
// gains nothing. The price is that the right password has to wait too, except from an installation
// that has signed in to the account before and proves it with its secret.
TEST(Abuse, GuessesAtOnePasswordFromManyAddressesWaitLongerAndLongerButNeverHoldBackTheOwnersInstallation) {
    ServerHarness harness([](server::ServerConfig& config) {
        config.trustedProxies = {"127.0.0.1"};
        config.guessLimits.freeAttempts = 3;
        config.guessLimits.firstWait = 60s;  // longer than the test: a refused guess stays refused
    });
    const nlohmann::json owner = harness.newPlayer("Owner");
    ASSERT_EQ(
        harness
            .call("PUT", "/v1/account/credentials", {{"name", "owner"}, {"password", "correct horse"}}, owner["token"])
            .status,
        200);
    // The owner's second installation: its device signs in, then to the account with the password.
    const nlohmann::json device = {{"device_id", "known-device-0123456789"}, {"device_secret", server::randomToken()}};
    // Both sign-ins must come before the guesses: once the free ones are spent, the right password
    // from a device not yet known would have to wait as well.
    ASSERT_EQ(harness.call("POST", "/v1/auth/device", device).status, 200);
    ASSERT_EQ(signInFrom(harness, "192.0.2.1", "correct horse", device).status, 200);
    // The same id with a newly drawn secret, as sent by someone who has learnt the id alone.
    const nlohmann::json stolenId = {{"device_id", "known-device-0123456789"},
                                     {"device_secret", server::randomToken()}};

    struct Case {
        const char* what;
        std::string address;
        std::string password;
        nlohmann::json device;
        int status;
    };
    // The cases share one account and depend on their order. Guesses 1 to 3 are free and answered
    // 401, the third starting the wait of 60 s; the next three find it running and get 429. The
    // known device passes and its success clears the count, so guess 5 is free again.
    const Case cases[] = {
        {"a guess", "203.0.113.1", "guess 1", nullptr, 401},
        {"a guess from elsewhere", "198.51.100.7", "guess 2", nullptr, 401},
        {"a guess from an IPv6 address", "2001:db8::1", "guess 3", nullptr, 401},
        {"past the free guesses, from a fresh address", "203.0.113.200", "guess 4", nullptr, 429},
        {"the right password from an unknown installation waits too", "203.0.113.201", "correct horse", nullptr, 429},
        {"the known installation's id without its secret is unknown", "203.0.113.202", "correct horse", stolenId, 429},
        {"the owner's known installation signs in", "192.0.2.1", "correct horse", device, 200},
        // The right password cleared the count.
        {"a guess after the owner's sign-in", "203.0.113.1", "guess 5", nullptr, 401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Answer answer = signInFrom(harness, c.address, c.password, c.device);
        EXPECT_EQ(answer.status, c.status) << answer.body.dump();
        // The wait is 60 s, of which a little has gone by when the later cases ask, hence at least
        // 59. A missing header reads as 0 through atoi and fails.
        if (c.status == 429) {
            EXPECT_GE(std::atoi(answer.header("Retry-After").c_str()), 59);
        }
    }
}

// With one free guess and a first wait of 1 s, the wrong guesses that follow must cost 1, 2 and 4
// s. The test sleeps through these waits, so it takes over 7 s.
TEST(Abuse, EachGuessPastTheFreeOnesWaitsTwiceAsLongAsTheOneBefore) {
    ServerHarness harness([](server::ServerConfig& config) {
        config.guessLimits.freeAttempts = 1;
        config.guessLimits.firstWait = 1s;
    });
    const nlohmann::json owner = harness.newPlayer("Owner");
    ASSERT_EQ(
        harness
            .call("PUT", "/v1/account/credentials", {{"name", "owner"}, {"password", "correct horse"}}, owner["token"])
            .status,
        200);
    auto guess = [&] { return harness.call("POST", "/v1/auth/password", {{"name", "owner"}, {"password", "guess"}}); };
    // Spends the only free guess and starts the first wait.
    EXPECT_EQ(guess().status, 401);
    // Each round guesses once too early and once after the wait. The early one is refused without
    // being counted, or the next round would find a longer wait than it expects; the late one is
    // checked, found wrong and doubles the wait.
    for (const int wait : {1, 2, 4}) {
        SCOPED_TRACE(wait);
        const Answer early = guess();
        EXPECT_EQ(early.status, 429);
        EXPECT_EQ(early.header("Retry-After"), std::to_string(wait));
        // The 100 ms on top keep the guess from arriving just before the wait ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(wait * 1000 + 100));
        EXPECT_EQ(guess().status, 401);
    }
    // The same in the process's own counts, which stand in while Redis is down.
    server::GuessLimits limits("unused:", {2, 1000ms, 5000ms, 3600s});
    // The limits here are 2 free guesses, 1000 ms for the first wait and 5000 ms at most. The
    // arguments are the number of wrong guesses and the time since the last: the third guess
    // doubles the wait to 2000 ms, of which 250 have passed, leaving 1750.
    EXPECT_EQ(limits.waitAfter(1, 0s), 0s);
    EXPECT_EQ(limits.waitAfter(2, 0s), 1000ms);
    EXPECT_EQ(limits.waitAfter(3, 250ms), 1750ms);
    EXPECT_EQ(limits.waitAfter(4, 0s), 4000ms);
    // 1000 ms doubled 58 times does not fit in 64 bits, so the cap has to take hold before the
    // number is that large. Once 6 s have passed, the capped wait of 5 s is over and nothing is
    // left.
    EXPECT_EQ(limits.waitAfter(60, 0s), 5000ms);
    EXPECT_EQ(limits.waitAfter(60, 6s), 0s);
}

// A raw TCP connection to the server on loopback, from the given local address (127.0.0.x).
class RawConnection {
public:
    RawConnection(int port, const char* from = "127.0.0.1") : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Bounds each recv, so that a silent server makes a check fail instead of hanging the
        // test.
        timeval timeout{5, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // The port stays 0, which lets the system pick a free one, so several connections can
        // share a local address.
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { ::close(fd_); }
    // The destructor closes the descriptor, so a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Whether a request on it is answered (false: the server closed it, or no answer in 5 s).
    bool served() {
        // This route answers 200 without a token, even for a key that no document holds, so the
        // answer depends on nothing but the connection being served.
        const std::string request = "GET /v1/db/unknown.json HTTP/1.1\r\nHost: x\r\n\r\n";
        // MSG_NOSIGNAL turns a send on a connection the server has closed into an error; otherwise
        // SIGPIPE would end the test process.
        if (!connected_ ||
            ::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return false;
        char buffer[512];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        // The status line up to its code is 12 characters. A close (0) and a timeout or reset (-1)
        // fail the length check, so the buffer is not looked at then.
        return n > 12 && std::string(buffer, 12) == "HTTP/1.1 200";
    }
    // Whether the server closed it, waiting at most 5 s.
    bool closedByServer() {
        char buffer[64];
        // 0 is an orderly close; a timeout gives -1, so a connection the server merely ignores
        // does not count as closed.
        return ::recv(fd_, buffer, sizeof buffer, 0) == 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

TEST(Abuse, ConnectionsPastAnAddresssCapOrTheTotalAreClosedAtOnceAndTheOthersServed) {
    ServerHarness harness([](server::ServerConfig& config) {
        config.maxConnectionsPerAddress = 3;
        config.maxConnections = 5;
    });
    const int port = harness.server().port();
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int i = 0; i < 3; ++i) flood.push_back(std::make_unique<RawConnection>(port, "127.0.0.2"));
    // Asked once all three are open. HTTP/1.1 keeps a connection open after its answer, so they go
    // on taking up their places.
    for (auto& connection : flood) EXPECT_TRUE(connection->served());
    RawConnection fourth(port, "127.0.0.2");
    // Only three of the five places in all are taken at this point, so it is the cap of the
    // address that refuses.
    EXPECT_FALSE(fourth.served()) << "past the address's cap";
    RawConnection other(port, "127.0.0.3");
    EXPECT_TRUE(other.served()) << "another address is served";
    RawConnection fifth(port, "127.0.0.4");
    EXPECT_TRUE(fifth.served());
    RawConnection sixth(port, "127.0.0.5");
    EXPECT_FALSE(sixth.served()) << "past the total";
    // Ending one of the flood lets the address in again.
    flood.pop_back();
    // The server notices the close in its own time; the pause lets it free the place before the
    // address connects again.
    std::this_thread::sleep_for(200ms);
    RawConnection again(port, "127.0.0.2");
    EXPECT_TRUE(again.served());
    // The two expected refusals are fourth and sixth.
    EXPECT_GE(harness.server().refusedConnections(), 2u);
}

// The client connects over TCP and then sends nothing. The deadline of 1 s lies well inside the 5
// s that recv waits, so a close by the server cannot be mistaken for the test's own timeout.
TEST(Abuse, AConnectionThatNeverStartsItsTlsHandshakeIsClosedAfterTheHandshakeDeadline) {
    const std::filesystem::path folder = makeTempFolder("lumen-tls");
    const Certificate made = selfSignedCertificate(folder);
    const std::string& cert = made.certificateFile;
    const std::string& key = made.keyFile;
    ServerHarness harness([&](server::ServerConfig& c) {
        // Switched off here because the harness otherwise speaks plain HTTP, as the raw
        // connections of the other tests rely on.
        c.insecurePlainHttp = false;
        c.certificateFile = cert;
        c.privateKeyFile = key;
        c.handshakeSeconds = 1;
    });
    RawConnection silent(harness.server().port());
    EXPECT_TRUE(silent.closedByServer()) << "held past the 5 s the test waits";
    std::filesystem::remove_all(folder);
}

// Sends text to the port in pieces of the given size, one every interval (false when the server
// closed the connection first), then gives what the server answered until it closed or 5 s passed.
struct Paced {
    bool sentWhole = false;
    std::string answer;
    // Runs from before the connect until the reading stops, so it includes the wait for an answer.
    std::chrono::steady_clock::duration took{};
};
// Reports what happened instead of checking it: a failed connect, a connection cut halfway and a
// server that does not answer all come back as values for the caller to judge.
Paced sendPaced(int port, const std::string& text, std::size_t piece, std::chrono::milliseconds interval) {
    Paced paced;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::size_t at = 0;
        // Pieces leave on a fixed schedule, the first at once. Sleeping until a set time rather
        // than for a set length keeps the time spent in send() from lowering the rate.
        for (auto next = start; at < text.size(); next += interval) {
            std::this_thread::sleep_until(next);
            const std::size_t size = std::min(piece, text.size() - at);
            // An error or a short send is taken as the server having closed the connection; at
            // then stays short of the end and sentWhole is false.
            if (::send(fd, text.data() + at, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) break;
            at += size;
        }
        // send() returns when the system has taken the bytes, so this does not say that the server
        // has read them; the answer does.
        paced.sentWhole = at == text.size();
        char buffer[4096];
        // Reads even after the sending broke off, so that an answer given before the cut can be
        // seen by the test.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            paced.answer.append(buffer, static_cast<std::size_t>(n));
            if (paced.answer.find("\r\n\r\n") != std::string::npos) break;  // the status is all the tests read
        }
    }
    paced.took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    return paced;
}

// Built as raw text because sendPaced cuts it into pieces at any byte. Content-Length counts the
// body's bytes, so the server can tell when the whole request has arrived.
std::string putRequest(const std::string& path, const std::string& body, const std::string& token) {
    return "PUT " + path + " HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A full slot set over a slow line takes longer than any fixed read deadline would allow: it is
// served as long as it keeps moving at the minimum rate (1 KiB/s by default, after 10 s of grace).
TEST(Abuse, AFullSlotSetOverASlowLineIsServed) {
    ServerHarness harness;
    const std::string token = harness.newPlayer("Slow")["token"];
    nlohmann::json slots = nlohmann::json::array();
    // Each of the four slots carries the largest data the protocol allows, and base64 makes that a
    // third longer still.
    for (const char* name : {"a", "b", "c", "d"})
        slots.push_back({{"name", name},
                         {"base_version", 0},
                         {"data", server::base64Encode(std::vector<std::uint8_t>(protocol::kMaxSlotData, 7))}});
    const std::string request = putRequest("/v1/slots", nlohmann::json{{"slots", slots}}.dump(), token);
    // Guards the timing below: 3'400'000 bytes in pieces of 30'000 are 114 pieces, the last sent
    // 11.3 s after the first, which is past both the grace and the 10 s checked for.
    ASSERT_GT(request.size(), 3'400'000u);
    const Paced paced = sendPaced(harness.server().port(), request, 30'000, 100ms);  // 300 KB/s
    EXPECT_TRUE(paced.sentWhole);
    EXPECT_EQ(paced.answer.substr(0, 12), "HTTP/1.1 200") << paced.answer;
    EXPECT_GT(paced.took, 10s) << "slower than the old fixed read deadline";
    // Reads the slots back, so that a status of 200 without all four stored would not pass.
    EXPECT_EQ(harness.call("GET", "/v1/slots", nullptr, token).body["slots"].size(), 4u);
}

// A request that trickles in below the minimum rate is cut soon after the grace, whether it
// trickles its head or its body.
TEST(Abuse, ARequestTricklingBelowTheMinimumRateIsCutAfterTheGrace) {
    ServerHarness harness([](server::ServerConfig& c) {
        c.readGraceSeconds = 1;
        c.minimumBytesPerSecond = 1024;
    });
    const std::string token = harness.newPlayer("Trickle")["token"];
    std::string longHead = "GET /v1/slots HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n";
    // Adds about 10'500 bytes, which last over 20 s at 500 B/s, long enough to be cut on the way.
    // The head must also stay within the size the server accepts, since the steady case sends it
    // whole and expects 200.
    for (int i = 0; i < 200; ++i) longHead += "X-Pad-" + std::to_string(i) + ": " + std::string(40, 'p') + "\r\n";
    longHead += "\r\n";
    struct Case {
        const char* what;
        std::string request;
    };
    // The body's content does not matter: 20'000 bytes at 500 B/s need 40 s, so the cut is
    // expected long before it is complete.
    const Case cases[] = {
        {"the head", longHead},
        {"the body", putRequest("/v1/slots/a", std::string(20'000, ' '), token)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Paced paced = sendPaced(harness.server().port(), c.request, 100, 200ms);  // 500 B/s
        EXPECT_FALSE(paced.sentWhole);
        EXPECT_EQ(paced.answer, "") << "cut without an answer";
        // Leaves room beyond the grace of 1 s for the server to judge the rate and for a later
        // send to run into the close, yet stays far below the time the whole request would need.
        EXPECT_LT(paced.took, 6s);
    }
    // A request at the rate, however long it takes after the grace, is served.
    const Paced steady = sendPaced(harness.server().port(), longHead, 400, 200ms);  // 2 KB/s for 4 s
    // Same head and same limits as the first case, sent at 2'000 B/s: it outlasts the grace as
    // well, so only the rate decides.
    EXPECT_TRUE(steady.sentWhole);
    EXPECT_EQ(steady.answer.substr(0, 12), "HTTP/1.1 200") << steady.answer;
}

// The cipher an openssl client offering only the given suites agrees with the server; "" when the
// handshake fails.
std::string agreedCipher(int port, const std::string& offer, const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "s_client.out";
    // With /dev/null as its input, s_client ends after the handshake instead of waiting for text
    // to send. The offer is put in unquoted, so the shell splits it into separate options.
    const std::string command = "openssl s_client -connect 127.0.0.1:" + std::to_string(port) + " " + offer +
                                " </dev/null >" + out.string() + " 2>&1";
    // An openssl that cannot be run looks like a refused handshake here; the cases that expect a
    // suite by name are what shows that the tool works.
    if (std::system(command.c_str()) != 0) return "";
    const std::string text = readText(out);
    const std::string marker = ", Cipher is ";
    const auto at = text.find(marker);
    if (at == std::string::npos) return "";
    // Takes the rest of the marker's line, so "New, TLSv1.3, Cipher is TLS_AES_128_GCM_SHA256"
    // gives the suite's name alone.
    const std::string cipher = text.substr(at + marker.size(), text.find('\n', at) - at - marker.size());
    // s_client writes (NONE) when no suite was agreed, which counts as refused too.
    return cipher == "(NONE)" ? "" : cipher;
}

TEST(Abuse, Tls12OffersOnlyForwardSecretAeadSuitesAndTls13IsUnchanged) {
    const std::filesystem::path folder = makeTempFolder("lumen-tls");
    // The ECDHE-RSA suites expected below need a certificate with an RSA key, so this one has to
    // have it.
    const Certificate made = selfSignedCertificate(folder);
    ServerHarness harness([&](server::ServerConfig& c) {
        c.insecurePlainHttp = false;
        c.certificateFile = made.certificateFile;
        c.privateKeyFile = made.keyFile;
    });
    struct Case {
        const char* offer;
        const char* agreed;  // "": refused
    };
    // Each offer holds a single suite, so the server can only take it or refuse it, and one entry
    // tests one suite.
    const Case cases[] = {
        {"-tls1_2 -cipher AES128-GCM-SHA256", ""},        // RSA key exchange: no forward secrecy
        {"-tls1_2 -cipher AES256-SHA256", ""},            // nor here, and no AEAD
        {"-tls1_2 -cipher ECDHE-RSA-AES128-SHA", ""},     // forward secret, but CBC
        {"-tls1_2 -cipher ECDHE-RSA-AES256-SHA384", ""},  // the same with SHA-384
        {"-tls1_2 -cipher ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256"},
        {"-tls1_2 -cipher ECDHE-RSA-CHACHA20-POLY1305", "ECDHE-RSA-CHACHA20-POLY1305"},
        {"-tls1_3 -ciphersuites TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256"},
        {"-tls1_3 -ciphersuites TLS_CHACHA20_POLY1305_SHA256", "TLS_CHACHA20_POLY1305_SHA256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offer);
        EXPECT_EQ(agreedCipher(harness.server().port(), c.offer, folder), c.agreed);
    }
    std::filesystem::remove_all(folder);
}

// Makes every session of the account look opened an hour ago, as a token stolen long after its sign-in.
void ageSessions(const ServerHarness& harness, std::int64_t account) {
    auto db = harness.database();
    // A nontransaction puts each statement into effect by itself, so no commit is needed and the
    // server sees the change at once.
    pqxx::nontransaction work(*db);
    // An hour is past the default of 300 s during which a sign-in stands for the password, and
    // well within the session lifetime of 30 days: the tokens go on working but no longer prove
    // that the password was just given.
    work.exec_params("UPDATE sessions SET created_at = now() - interval '1 hour' WHERE account_id = $1", account);
}

// Throws instead of asserting, because the callers use the returned token and gtest's ASSERT
// macros work only in functions that return void.
nlohmann::json passwordSignIn(const ServerHarness& harness, const std::string& name, const std::string& password) {
    const Answer answer = harness.call("POST", "/v1/auth/password", {{"name", name}, {"password", password}});
    if (answer.status != 200) throw std::runtime_error("password sign-in failed: " + answer.text);
    return answer.body;
}

TEST(Abuse, AStolenTokenCannotChangeTheCredentialsOrDeleteTheAccountWithoutTheCurrentPassword) {
    ServerHarness harness;
    const nlohmann::json owner = harness.newPlayer("Owner");
    const std::int64_t account = owner["account_id"];
    // A fresh sign-in stands for the password: a new account's first credentials need none.
    ASSERT_EQ(
        harness
            .call("PUT", "/v1/account/credentials", {{"name", "owner"}, {"password", "correct horse"}}, owner["token"])
            .status,
        200);
    // thief is an ordinary session of the account, used as the stolen one, and mine is the session
    // the owner works from.
    const std::string thief = passwordSignIn(harness, "owner", "correct horse")["token"];
    const std::string mine = passwordSignIn(harness, "owner", "correct horse")["token"];
    // Placed after both sign-ins so that it ages them along with the first session; a sign-in made
    // later would count as fresh.
    ageSessions(harness, account);

    struct Case {
        const char* what;
        std::string method, path;
        nlohmann::json body;
        int status;
        bool reauthenticate;
    };
    // All four are refused with 403, but reauthenticate is true only when no password was sent,
    // which tells a client to ask for one; for a wrong password it is false or absent.
    const Case refusals[] = {
        {"credentials, no current password",
         "PUT",
         "/v1/account/credentials",
         {{"name", "thief"}, {"password", "stolen account"}},
         403,
         true},
        {"credentials, a wrong current password",
         "PUT",
         "/v1/account/credentials",
         {{"name", "thief"}, {"password", "stolen account"}, {"current_password", "guess"}},
         403,
         false},
        {"delete, no current password", "DELETE", "/v1/account", nullptr, 403, true},
        {"delete, a wrong current password", "DELETE", "/v1/account", {{"current_password", "guess"}}, 403, false},
    };
    // One token serves all four cases, so a refusal that ended the session would turn the
    // following ones into 401.
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.what);
        const Answer answer = harness.call(c.method, c.path, c.body, thief);
        EXPECT_EQ(answer.status, c.status) << answer.text;
        EXPECT_EQ(answer.body.value("reauthenticate", false), c.reauthenticate) << answer.text;
    }
    // Nothing changed: the owner still signs in with the old password; the thief's session is
    // still a session (403, not 401: a client keeps it).
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, thief).status, 200);
    // Throws, and so fails the test, if a refused request did change the name or the password.
    passwordSignIn(harness, "owner", "correct horse");

    // The owner, with the current password, changes it, and every other session ends.
    const Answer changed =
        harness.call("PUT", "/v1/account/credentials",
                     {{"name", "owner"}, {"password", "battery staple"}, {"current_password", "correct horse"}}, mine);
    ASSERT_EQ(changed.status, 200) << changed.text;
    // The change ends the stolen session and also the owner's first one, and keeps the session
    // that made it.
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, thief).status, 401);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, owner["token"]).status, 401);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, mine).status, 200);
    EXPECT_EQ(harness.call("POST", "/v1/auth/password", {{"name", "owner"}, {"password", "correct horse"}}).status,
              401);

    const Answer deleted = harness.call("DELETE", "/v1/account", {{"current_password", "battery staple"}}, mine);
    EXPECT_EQ(deleted.status, 200) << deleted.text;
    // The name of a deleted account gets the same 401 as a wrong password.
    EXPECT_EQ(harness.call("POST", "/v1/auth/password", {{"name", "owner"}, {"password", "battery staple"}}).status,
              401);
}

TEST(Abuse, TheAccountListsAndEndsItsSessionsAndKeepsAtMostTheCap) {
    ServerHarness harness([](server::ServerConfig& config) { config.maxSessionsPerAccount = 3; });
    const nlohmann::json first = harness.newPlayer("Owner");
    const std::string ownerToken = first["token"];
    ASSERT_EQ(
        harness.call("PUT", "/v1/account/credentials", {{"name", "owner"}, {"password", "correct horse"}}, ownerToken)
            .status,
        200);
    std::vector<std::string> tokens = {ownerToken};
    // tokens now runs from the oldest session, [0], to the newest, [4]. With a cap of three, the
    // fourth and fifth sessions each push out the oldest, which leaves [2], [3] and [4].
    for (int i = 0; i < 4; ++i) tokens.push_back(passwordSignIn(harness, "owner", "correct horse")["token"]);
    // Five sign-ins, a cap of three: the two oldest ended.
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, tokens[0]).status, 401);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, tokens[1]).status, 401);
    const Answer listed = harness.call("GET", "/v1/account/sessions", nullptr, tokens[4]);
    ASSERT_EQ(listed.status, 200) << listed.text;
    ASSERT_EQ(listed.body["sessions"].size(), 3u);
    int current = 0;
    for (const nlohmann::json& session : listed.body["sessions"]) {
        // The flag adds 0 or 1, so current ends as the number of sessions marked as the caller's
        // own.
        current += session["current"].get<bool>();
        // The session that newPlayer opened is among those that ended, so all three left came from
        // a password.
        EXPECT_EQ(session["signed_in_with"], "password");
        EXPECT_GT(session["expires_at_ms"].get<std::int64_t>(), session["created_at_ms"].get<std::int64_t>());
        // The list names sessions by id only: if it showed tokens, one stolen session would give
        // away the others.
        EXPECT_FALSE(session.contains("token"));
    }
    EXPECT_EQ(current, 1);
    EXPECT_TRUE(listed.body["sessions"][0]["current"].get<bool>()) << "the newest first";

    // Ending one by its id ends that one only; another account's session id is not found.
    const std::int64_t third = listed.body["sessions"][2]["session_id"];
    const nlohmann::json stranger = harness.newPlayer("Stranger");
    struct Case {
        const char* what;
        std::string path;
        std::string token;
        int status;
    };
    // The order matters: the fourth case ends the session that the first must leave alone and the
    // last must find gone. A stranger gets 404, the same as for an id that does not exist, and so
    // does not learn that the session is there.
    const Case cases[] = {
        {"another account's session", "/v1/account/sessions/" + std::to_string(third), stranger["token"], 404},
        {"not a number", "/v1/account/sessions/abc", tokens[4], 400},
        {"no such session", "/v1/account/sessions/999999999", tokens[4], 404},
        {"its own", "/v1/account/sessions/" + std::to_string(third), tokens[4], 200},
        {"already ended", "/v1/account/sessions/" + std::to_string(third), tokens[4], 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(harness.call("DELETE", c.path, nullptr, c.token).status, c.status);
    }
    // The ended session is refused, while its neighbour and the stranger's own session go on.
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, tokens[2]).status, 401);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, tokens[3]).status, 200);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, stranger["token"]).status, 200);

    // Sign out everywhere: this session and every other.
    const Answer everywhere = harness.call("DELETE", "/v1/account/sessions", nullptr, tokens[4]);
    EXPECT_EQ(everywhere.status, 200) << everywhere.text;
    // tokens[3] and tokens[4] were the two left, so the count includes the session that asked.
    EXPECT_EQ(everywhere.body["sessions_ended"], 2);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, tokens[3]).status, 401);
    EXPECT_EQ(harness.call("GET", "/v1/account", nullptr, tokens[4]).status, 401);
}

}  // namespace
}  // namespace servertest
