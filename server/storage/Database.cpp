/*
 * Lends a fixed set of connection slots to threads, which block until one is free. A Lease takes
 * its slot on construction and gives it back on destruction, so work that throws still returns it.
 * Connections open on first use, and a generation counter shared by the pool tells a slot that its
 * connection predates a breakage.
 */
#include "server/storage/Database.h"

namespace server {

ConnectionPool::ConnectionPool(std::string connectionString, int size)
    : connectionString_(std::move(connectionString)), slots_(static_cast<std::size_t>(size)) {}

ConnectionPool::~ConnectionPool() = default;

ConnectionPool::Slot* ConnectionPool::acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
        for (Slot& slot : slots_) {
            if (!slot.busy) {
                slot.busy = true;
                return &slot;
            }
        }
        available_.wait(lock);
    }
}

void ConnectionPool::release(Slot* slot) {
    {
        std::lock_guard lock(mutex_);
        slot->busy = false;
    }
    available_.notify_one();
}

ConnectionPool::Lease::Lease(ConnectionPool& pool) : pool_(pool), slot_(pool.acquire()) {}

ConnectionPool::Lease::~Lease() { pool_.release(slot_); }

pqxx::connection& ConnectionPool::Lease::connection() {
    // Read before connecting, so a breakage during the connect leaves this slot with the older
    // number and it reconnects at its next use.
    const long generation = pool_.generation_.load();
    // If this slot was opened at generation 3 and another lease's breakage raised the pool to 4, 3
    // < 4 drops the connection here.
    if (slot_->connection && (slot_->generation < generation || !slot_->connection->is_open()))
        slot_->connection.reset();
    if (!slot_->connection) {
        try {
            slot_->connection = std::make_unique<pqxx::connection>(pool_.connectionString_);
        } catch (const pqxx::broken_connection& e) {
            throw DatabaseUnavailable(std::string("cannot connect to PostgreSQL: ") + e.what());
        }
        slot_->generation = generation;
    }
    return *slot_->connection;
}

void ConnectionPool::Lease::markBroken() {
    slot_->connection.reset();
    pool_.generation_.fetch_add(1);
}

bool ConnectionPool::healthy() {
    try {
        return with([](pqxx::connection& connection) {
            pqxx::nontransaction work(connection);
            return work.exec1("SELECT 1")[0].as<int>() == 1;
        });
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace server
