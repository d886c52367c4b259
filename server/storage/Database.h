#pragma once
// A fixed pool of PostgreSQL connections. A request borrows one for the length of its work; a
// connection found broken is dropped and every older connection is re-opened before its next use,
// so the pool recovers by itself once PostgreSQL is back after a restart.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace server {

// PostgreSQL cannot be reached or dropped the connection: the request gets 503.
struct DatabaseUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ConnectionPool {
public:
    ConnectionPool(std::string connectionString, int size);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Runs work on a borrowed connection (opened or re-opened as needed) and returns its result.
    // A lost or refused connection becomes DatabaseUnavailable; other errors pass through.
    template <typename Work>
    auto with(Work&& work) {
        Lease lease(*this);
        try {
            return work(lease.connection());
        } catch (const pqxx::broken_connection& e) {
            lease.markBroken();
            throw DatabaseUnavailable(std::string("PostgreSQL connection lost: ") + e.what());
        } catch (const pqxx::in_doubt_error& e) {
            lease.markBroken();
            throw DatabaseUnavailable(std::string("PostgreSQL commit in doubt: ") + e.what());
        } catch (const pqxx::sql_error& e) {
            // 57P01..57P03 (shut down, starting up) and 08xxx (connection): the engine is not serving.
            const std::string state = e.sqlstate();
            if (state.rfind("57P", 0) == 0 || state.rfind("08", 0) == 0) {
                lease.markBroken();
                throw DatabaseUnavailable(std::string("PostgreSQL not serving: ") + e.what());
            }
            throw;
        }
    }

    // True when a connection answers a trivial query now.
    bool healthy();

private:
    struct Slot {
        std::unique_ptr<pqxx::connection> connection;
        long generation = 0;
        bool busy = false;
    };

    class Lease {
    public:
        explicit Lease(ConnectionPool& pool);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        pqxx::connection& connection();
        void markBroken();

    private:
        ConnectionPool& pool_;
        Slot* slot_;
    };

    Slot* acquire();
    void release(Slot* slot);

    std::string connectionString_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<Slot> slots_;
    std::atomic<long> generation_{0};  // raised when a connection breaks
};

}  // namespace server
