#pragma once
// A few PostgreSQL connections of one event loop, each lent to one request at a time: for a
// transaction that decides between its statements (commit or roll back), that may wait for a row
// lock as long as it takes, or for reads that take long (the leaderboards' SQL fallback), none of
// which may hold up the loop's shared pipeline. A request that finds them all lent waits for one.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/storage/PgPipeline.h"

namespace server {

class PgTransactions {
public:
    PgTransactions(asio::io_context& loop, asio::thread_pool& blocking, const std::string& connectionString,
                   const std::vector<const PgQuery*>& queries, std::size_t size);
    PgTransactions(const PgTransactions&) = delete;
    PgTransactions& operator=(const PgTransactions&) = delete;

    // A connection lent to one request; given back when the lease ends, after rolling back a
    // transaction left open (a statement failed, or the request threw between its statements).
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        PgPipeline& connection();
        // BEGIN, then the statements; their rows, in order.
        awaitable<std::vector<PgRows>> begin(std::vector<PgStatement> statements);
        awaitable<void> commit();
        awaitable<void> rollback();

    private:
        friend class PgTransactions;
        Lease(PgTransactions& owner, std::size_t index) : owner_(&owner), index_(index) {}
        awaitable<void> end(const PgQuery& query);
        PgTransactions* owner_;
        std::size_t index_;
        bool open_ = false;  // a transaction is under way
    };

    // On the loop's thread.
    awaitable<Lease> take();
    void close();  // every connection; the requests in flight fail

private:
    void giveBack(std::size_t index);

    std::vector<std::unique_ptr<PgPipeline>> connections_;
    std::vector<bool> lent_;
    std::vector<std::function<void(std::size_t)>> waiting_;
};

}  // namespace server
