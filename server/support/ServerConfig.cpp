/*
 * Turns TOML text into a ServerConfig, key by key, over the defaults the struct already holds.
 * Each key asked for is also noted in the reader, so that after the last read refuseUnknown() can
 * tell the keys nobody asked for; names are then resolved and ranges checked. The first error ends
 * the reading with a ConfigError that names the source. Whether the settings can serve together is
 * a separate question, answered by problem(), which returns its reason instead of throwing.
 */
#include "server/support/ServerConfig.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <toml++/toml.h>

#include "server/support/Log.h"

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace server {

namespace {

// Keeps a reference to the table, so the parsed root must outlive the reader; parse() holds both
// as locals, the root declared first.
class Reader {
public:
    Reader(const toml::table& root, std::string source) : root_(root), source_(std::move(source)) {}

    // The type of out chooses the check. A key absent from the file leaves out as it was, which is
    // how a default stays in force. 0 passes here; settings that need 1 or more are checked later
    // in parse().
    template <typename T>
    void read(const char* path, T& out) const {
        // Noted before the lookup, found or not, so that an empty [tls] is still recognised as a
        // section by refuseUnknown().
        known(path);
        const toml::node* node = root_.at_path(path).node();
        if (node == nullptr) return;
        if constexpr (std::is_same_v<T, std::string>) {
            const auto value = node->value<std::string>();
            if (!value) fail(path, "must be a text");
            out = *value;
        } else if constexpr (std::is_same_v<T, bool>) {
            const auto value = node->value<bool>();
            if (!value) fail(path, "must be true or false");
            out = *value;
        } else if constexpr (std::is_floating_point_v<T>) {
            // A whole number is taken too: a rate written as 30 reads as 30.0.
            const auto value = node->value<double>();
            if (!value || *value < 0) fail(path, "must be a number of 0 or more");
            out = static_cast<T>(*value);
        } else {
            const auto value = node->value<std::int64_t>();
            // The sign is checked first, since -1 cast to unsigned is the largest std::size_t and
            // would pass the range check of such a setting. The maximum then refuses 3000000000
            // for an int, which the cast below would otherwise change.
            if (!value || *value < 0 || static_cast<std::uint64_t>(*value) > std::numeric_limits<T>::max())
                fail(path, "must be a whole number of 0 or more");
            out = static_cast<T>(*value);
        }
    }

    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw ConfigError("configuration " + source_ + ": '" + path + "' " + what);
    }

    // A key read by a reader of its own (the boards).
    void known(const std::string& path) const { known_.insert(path); }

    // A key that no setting reads is a misspelling or a setting of another version: refused, so
    // that it never silently leaves the default in force.
    void refuseUnknown() const { refuseUnknownIn(root_, ""); }

private:
    // Walks a table with its dotted path. A key that was read passes with all it holds, a table
    // above some read key is entered, and the rest is refused.
    void refuseUnknownIn(const toml::table& table, const std::string& prefix) const {
        for (const auto& [key, node] : table) {
            const std::string path = prefix + std::string(key.str());
            if (known_.count(path) != 0) continue;
            // The set is sorted, so if some known name starts with the path and a dot, the first
            // one not below that prefix does. "http." finds "http.address"; the misspelt "htp."
            // finds "http.address" too, which does not start with it, so it is no section.
            const auto inside = known_.lower_bound(path + ".");
            const bool section = inside != known_.end() && inside->rfind(path + ".", 0) == 0;
            if (section && node.is_table()) {
                refuseUnknownIn(*node.as_table(), path + ".");
                continue;
            }
            // A plain value where a section belongs, such as http = 1, gets a message of its own.
            fail(path, section ? "must be a table ([" + path + "])" : "is not a setting (misspelt?)");
        }
    }

    const toml::table& root_;
    std::string source_;
    // Mutable because the reading methods are const yet note the keys they ask for.
    mutable std::set<std::string> known_;
};

// A name to listen on resolved to its address, so that "localhost" is checked and logged as the
// address the listener binds; a name that resolves to nothing is refused here, naming its key.
void resolveAddress(const Reader& reader, const char* path, std::string& address) {
    // An address already in textual form stands as written, with no lookup.
    if (validIpAddress(address)) return;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With one socket type given, the resolver does not list an address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(address.c_str(), nullptr, &hints, &found);
    if (status != 0 || found == nullptr)
        reader.fail(path, "must be an IP address or a name that resolves to one: '" + address + "' does not (" +
                              ::gai_strerror(status) + ")");
    // Room for the longest IPv6 text, and so for IPv4 as well.
    char text[INET6_ADDRSTRLEN] = {};
    // The first answer is the one taken, of either family; the two structures keep their address
    // bytes in different places.
    const void* bytes =
        found->ai_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr);
    ::inet_ntop(found->ai_family, bytes, text, sizeof text);
    ::freeaddrinfo(found);
    address = text;
}

// A list in the file replaces the default boards as a whole, an empty one leaving no board;
// without the key the defaults stay. Each entry is checked by itself and then against those before
// it, so a repeat is reported at the later entry.
void readBoards(const toml::table& root, const Reader& reader, std::vector<BoardDefinition>& boards) {
    // Noted as one key, so refuseUnknown() does not look inside; the loop below refuses the stray
    // keys of each entry itself.
    reader.known("boards");
    const toml::node* node = root.get("boards");
    if (node == nullptr) return;
    const toml::array* list = node->as_array();
    if (list == nullptr) reader.fail("boards", "must be an array of tables ([[boards]])");
    boards.clear();
    static const std::regex idPattern("[A-Za-z0-9._-]{1,64}");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const std::string where = "boards[" + std::to_string(i) + "]";
        const toml::table* table = list->get(i)->as_table();
        if (table == nullptr) reader.fail(where, "must be a table");
        for (const auto& [key, value] : *table)
            if (key != "id" && key != "max" && key != "stars" && key != "runs")
                reader.fail(where + "." + std::string(key.str()), "is not a setting of a board (id, max, stars, runs)");
        const auto id = table->get_as<std::string>("id");
        const auto max = table->get_as<std::int64_t>("max");
        if (id == nullptr || !std::regex_match(id->get(), idPattern))
            reader.fail(where + ".id", "must be 1 to 64 of A-Z a-z 0-9 . _ -");
        // Redis holds scores as doubles: integers are exact up to 2^53.
        if (max == nullptr || max->get() <= 0 || max->get() > (std::int64_t{1} << 53))
            reader.fail(where + ".max", "must be a whole number from 1 to 2^53");
        // A value of another type reads as no stars here, so the next check asks whether the key
        // is present at all, and refuses it.
        const std::string stars = table->get_as<std::string>("stars") ? table->get_as<std::string>("stars")->get() : "";
        if (table->contains("stars") && stars != "S" && stars != "B")
            reader.fail(where + ".stars", "must be \"S\" or \"B\"");
        const auto runs = table->get_as<bool>("runs");
        if (table->contains("runs") && runs == nullptr) reader.fail(where + ".runs", "must be true or false");
        const bool verifiedRuns = runs != nullptr && runs->get();
        if (verifiedRuns && !stars.empty()) reader.fail(where + ".runs", "cannot be set on a board of stars");
        // At most one board may hold the verified runs and at most one each star set, while ids
        // are unique across all boards. Boards of plain posts may be as many as the list has.
        for (const BoardDefinition& earlier : boards) {
            if (verifiedRuns && earlier.runs)
                reader.fail(where + ".runs", "repeats the verified runs of board '" + earlier.id + "'");
            if (earlier.id == id->get()) reader.fail(where + ".id", "repeats board '" + earlier.id + "'");
            if (!stars.empty() && earlier.stars == stars)
                reader.fail(where + ".stars", "repeats set " + stars + " of board '" + earlier.id + "'");
        }
        boards.push_back({id->get(), max->get(), stars, verifiedRuns});
    }
}

// As with the boards, a list in the file replaces the one in force. Host names are refused here,
// though http.address takes them.
void readAddresses(const toml::table& root, const Reader& reader, const char* path, std::vector<std::string>& out) {
    reader.known(path);
    const toml::node* node = root.at_path(path).node();
    if (node == nullptr) return;
    const toml::array* list = node->as_array();
    if (list == nullptr) reader.fail(path, "must be a list of IP addresses");
    out.clear();
    for (const toml::node& item : *list) {
        const auto text = item.value<std::string>();
        if (!text || !validIpAddress(*text))
            reader.fail(path, "must be a list of IP addresses (\"10.0.0.5\", \"::1\")");
        out.push_back(*text);
    }
}

}  // namespace

bool validIpAddress(const std::string& text) {
    unsigned char bytes[sizeof(in6_addr)];
    return inet_pton(AF_INET, text.c_str(), bytes) == 1 || inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

// A name, even localhost, parses as neither family and gives false; this is why parse() resolves
// http.address before problem() can ask about it.
bool loopbackAddress(const std::string& text) {
    in_addr v4{};
    in6_addr v6{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::vector<BoardDefinition> ServerConfig::defaultBoards() {
    // The ids the game is configured with; star boards hold at most 3 stars per stage, the endless
    // board the 12 digits of the endless file.
    return {{"lumen.leaderboard.stars_s", 14400, "S", false},
            {"lumen.leaderboard.stars_b", 6000, "B", false},
            {"lumen.leaderboard.endless_best", 999'999'999'999, "", false}};
}

ServerConfig ServerConfig::parse(const std::string& text, const std::string& sourceName) {
    toml::table root;
    try {
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        // The line is added only when the parser gives a position.
        throw ConfigError("configuration " + sourceName + ": " + std::string(e.description()) +
                          (where ? " (line " + std::to_string(where.line) + ")" : std::string()));
    }
    const Reader reader(root, sourceName);
    ServerConfig config;
    reader.read("http.address", config.address);
    reader.read("http.port", config.port);
    reader.read("http.threads", config.threads);
    reader.read("http.max_threads", config.maxThreads);
    reader.read("http.reuse_port", config.reusePort);
    reader.read("http.insecure_plain_http", config.insecurePlainHttp);
    reader.read("http.max_connections_per_address", config.maxConnectionsPerAddress);
    reader.read("http.max_connections", config.maxConnections);
    reader.read("http.handshake_seconds", config.handshakeSeconds);
    reader.read("http.read_grace_seconds", config.readGraceSeconds);
    reader.read("http.minimum_bytes_per_second", config.minimumBytesPerSecond);
    readAddresses(root, reader, "http.trusted_proxies", config.trustedProxies);
    reader.read("tls.certificate", config.certificateFile);
    reader.read("tls.private_key", config.privateKeyFile);
    reader.read("postgres.connection", config.postgresConnection);
    reader.read("postgres.pool_size", config.postgresPoolSize);
    reader.read("redis.socket", config.redisSocket);
    reader.read("redis.host", config.redisHost);
    reader.read("redis.port", config.redisPort);
    reader.read("redis.user", config.redisUser);
    reader.read("redis.password", config.redisPassword);
    reader.read("redis.key_prefix", config.redisKeyPrefix);
    reader.read("redis.timeout_ms", config.redisTimeoutMs);
    reader.read("sessions.lifetime_seconds", config.sessionLifetimeSeconds);
    reader.read("sessions.max_per_account", config.maxSessionsPerAccount);
    reader.read("sessions.recent_signin_seconds", config.recentSignInSeconds);
    reader.read("limits.address_rate", config.addressRatePerSecond);
    reader.read("limits.address_burst", config.addressBurst);
    reader.read("limits.token_rate", config.tokenRatePerSecond);
    reader.read("limits.token_burst", config.tokenBurst);
    reader.read("limits.signin_rate", config.signInRatePerSecond);
    reader.read("limits.signin_burst", config.signInBurst);
    reader.read("limits.device_signin_address_rate", config.deviceSignInAddressRatePerSecond);
    reader.read("limits.device_signin_address_burst", config.deviceSignInAddressBurst);
    reader.read("limits.shared", config.sharedRateLimits);
    reader.read("limits.account_free_guesses", config.guessLimits.freeAttempts);
    // Durations are read as plain integers in the unit their key names, starting from the default
    // so that an absent key keeps it. longestWait is held in milliseconds but configured in
    // seconds, hence the division here and the multiplication after the read.
    std::int64_t firstWaitMs = config.guessLimits.firstWait.count();
    std::int64_t longestWaitSeconds = config.guessLimits.longestWait.count() / 1000;
    reader.read("limits.account_first_wait_ms", firstWaitMs);
    reader.read("limits.account_longest_wait_seconds", longestWaitSeconds);
    config.guessLimits.firstWait = std::chrono::milliseconds(firstWaitMs);
    config.guessLimits.longestWait = std::chrono::milliseconds(longestWaitSeconds * 1000);
    reader.read("passwords.argon2_memory_kib", config.argon2.memoryKiB);
    reader.read("passwords.argon2_iterations", config.argon2.iterations);
    reader.read("passwords.threads", config.passwordPool.threads);
    reader.read("passwords.queue_limit", config.passwordPool.queueLimit);
    std::int64_t queueDeadlineMs = config.passwordPool.queueDeadline.count();
    reader.read("passwords.queue_deadline_ms", queueDeadlineMs);
    config.passwordPool.queueDeadline = std::chrono::milliseconds(queueDeadlineMs);
    reader.read("realtime.document", config.realtimeDocument);
    reader.read("stages.folder", config.stagesFolder);
    reader.read("metrics.address", config.metricsAddress);
    reader.read("metrics.port", config.metricsPort);
    reader.read("log.file", config.logFile);
    reader.read("log.level", config.logLevel);
    reader.read("log.access_sample", config.accessLogSample);
    readBoards(root, reader, config.boards);
    // Must follow the last read: a key becomes known only when a reader asks for it, so one read
    // below this line would be refused whenever the file sets it.
    reader.refuseUnknown();
    // Resolved after the check for unknown keys, so that a misspelling is reported without waiting
    // for a lookup.
    resolveAddress(reader, "http.address", config.address);
    if (!config.metricsAddress.empty()) resolveAddress(reader, "metrics.address", config.metricsAddress);
    // The reader only ensures that a number fits its type: 65536 fits an int but is no port. Such
    // limits are checked from here on, on the final values, whether they came from the file or
    // from the defaults.
    if (config.metricsPort > 65535) reader.fail("metrics.port", "must be at most 65535");
    if (!logLevelNamed(config.logLevel)) reader.fail("log.level", "must be \"info\", \"warning\" or \"error\"");
    if (config.minimumBytesPerSecond < 1) reader.fail("http.minimum_bytes_per_second", "must be 1 or more");
    if (config.port > 65535) reader.fail("http.port", "must be at most 65535");
    if (config.threads < 1) reader.fail("http.threads", "must be 1 or more");
    if (config.maxThreads < 1) reader.fail("http.max_threads", "must be 1 or more");
    if (config.postgresPoolSize < 1) reader.fail("postgres.pool_size", "must be 1 or more");
    if (config.argon2.memoryKiB < 8 || config.argon2.iterations < 1)
        reader.fail("passwords", "needs argon2_memory_kib of 8 or more and argon2_iterations of 1 or more");
    if (config.passwordPool.threads < 1) reader.fail("passwords.threads", "must be 1 or more");
    if (config.sessionLifetimeSeconds < 1) reader.fail("sessions.lifetime_seconds", "must be 1 or more");
    if (config.maxSessionsPerAccount < 1) reader.fail("sessions.max_per_account", "must be 1 or more");
    // The reverse is allowed: a password without a user signs in as the default user.
    if (!config.redisUser.empty() && config.redisPassword.empty()) reader.fail("redis.user", "needs redis.password");
    return config;
}

// The path also serves as the source name in the messages. An empty file is valid and gives the
// defaults, while one that cannot be opened is an error.
ServerConfig ServerConfig::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConfigError("configuration " + path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path);
}

// Plain HTTP is looked at first: when it is on and the address is loopback, no certificate is
// asked for. For HTTPS the two files need only be named here; they are not opened.
std::string ServerConfig::problem() const {
    const bool loopback = loopbackAddress(address);
    if (insecurePlainHttp) {
        if (!loopback)
            return "plain HTTP (http.insecure_plain_http) is allowed only on a loopback address, not " + address;
        return {};
    }
    if (certificateFile.empty() || privateKeyFile.empty())
        return "HTTPS needs tls.certificate and tls.private_key (plain HTTP only with http.insecure_plain_http on a "
               "loopback address)";
    return {};
}

}  // namespace server
