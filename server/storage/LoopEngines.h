#pragma once
// What the requests of one event-loop thread share: its PostgreSQL pipeline, the connections it
// lends for transactions, its Redis pipeline, and the way to the blocking threads for the work
// that cannot run on the loop (password hashes, opening connections).
#include <string>
#include <vector>

#include "server/storage/PgPipeline.h"
#include "server/storage/PgTransactions.h"
#include "server/storage/RedisPipeline.h"
#include "server/support/AsioSupport.h"

namespace server {

struct LoopEngines {
    LoopEngines(asio::io_context& loop, asio::thread_pool& blocking, const std::string& postgresConnection,
                const std::vector<const PgQuery*>& queries, std::size_t transactionConnections,
                const RedisEndpoint& redisEndpoint)
        : blocking(blocking),
          postgres(loop, blocking, postgresConnection, queries),
          transactions(loop, blocking, postgresConnection, queries, transactionConnections),
          redis(loop, blocking, redisEndpoint) {}

    void close() {
        postgres.close();
        transactions.close();
        redis.close();
    }

    asio::thread_pool& blocking;
    PgPipeline postgres;
    PgTransactions transactions;
    RedisPipeline redis;
};

}  // namespace server
