#include "server/storage/PgTransactions.h"

#include <utility>

namespace server {

namespace {

// Sent unprepared: transaction control is not a statement to prepare.
const PgQuery kBegin{nullptr, "BEGIN", 0};
const PgQuery kCommit{nullptr, "COMMIT", 0};
const PgQuery kRollback{nullptr, "ROLLBACK", 0};

}  // namespace

PgTransactions::PgTransactions(asio::io_context& loop, asio::thread_pool& blocking, const std::string& connectionString,
                               const std::vector<const PgQuery*>& queries, std::size_t size)
    : lent_(std::max<std::size_t>(size, 1), false) {
    // No lock timeout: a transaction here may wait for its rows as long as they are held.
    for (std::size_t i = 0; i < lent_.size(); ++i)
        connections_.push_back(
            std::make_unique<PgPipeline>(loop, blocking, connectionString, queries, std::chrono::milliseconds(0)));
}

void PgTransactions::close() {
    for (const auto& connection : connections_) connection->close();
}

awaitable<PgTransactions::Lease> PgTransactions::take() {
    for (std::size_t i = 0; i < lent_.size(); ++i) {
        if (!lent_[i]) {
            lent_[i] = true;
            co_return Lease(*this, i);
        }
    }
    auto wait = [this](std::function<void(std::exception_ptr, std::size_t)> resume) {
        waiting_.push_back([resume](std::size_t index) { resume(nullptr, index); });
    };
    const std::size_t index = co_await suspendUntil<std::size_t>(wait);
    co_return Lease(*this, index);
}

// Straight to the first waiter, still lent, so that nobody overtakes it.
void PgTransactions::giveBack(std::size_t index) {
    if (waiting_.empty()) {
        lent_[index] = false;
        return;
    }
    const auto next = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    next(index);
}

PgTransactions::Lease::Lease(Lease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), index_(other.index_), open_(std::exchange(other.open_, false)) {}

PgTransactions::Lease::~Lease() {
    if (owner_ == nullptr) return;
    // Sent ahead of the next borrower's statements, which the connection runs in order.
    if (open_) connection().send({{&kRollback, {}}});
    owner_->giveBack(index_);
}

PgPipeline& PgTransactions::Lease::connection() { return *owner_->connections_[index_]; }

awaitable<std::vector<PgRows>> PgTransactions::Lease::begin(std::vector<PgStatement> statements) {
    statements.insert(statements.begin(), PgStatement{&kBegin, {}});
    open_ = true;
    std::vector<PgRows> rows = co_await connection().run(std::move(statements));
    rows.erase(rows.begin());
    co_return rows;
}

awaitable<void> PgTransactions::Lease::end(const PgQuery& query) {
    std::vector<PgStatement> statements;  // named, not a temporary (AsioSupport.h)
    statements.push_back({&query, {}});
    co_await connection().run(std::move(statements));
    open_ = false;
}

awaitable<void> PgTransactions::Lease::commit() { co_await end(kCommit); }

awaitable<void> PgTransactions::Lease::rollback() { co_await end(kRollback); }

}  // namespace server
