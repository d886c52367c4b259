#pragma once
// What the requests of one event-loop thread share: its PostgreSQL pipeline, its Redis pipeline,
// and the way to the blocking threads for the work that cannot run on the loop.
#include <string>
#include <vector>

#include "server/support/AsioSupport.h"
#include "server/storage/PgPipeline.h"
#include "server/storage/RedisPipeline.h"

namespace server {

struct LoopEngines {
    LoopEngines(asio::io_context& loop, asio::thread_pool& blocking, const std::string& postgresConnection,
                std::vector<const PgQuery*> queries, const RedisEndpoint& redisEndpoint)
        : blocking(blocking),
          postgres(loop, blocking, postgresConnection, std::move(queries)),
          redis(loop, blocking, redisEndpoint) {}

    void close() {
        postgres.close();
        redis.close();
    }

    asio::thread_pool& blocking;
    PgPipeline postgres;
    RedisPipeline redis;
};

}  // namespace server
