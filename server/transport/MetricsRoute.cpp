/*
 * Answers the metrics request with the current counters as text and refuses any other by its head.
 */
#include "server/transport/MetricsRoute.h"

#include "protocol/Routes.h"
#include "protocol/Statuses.h"
#include "server/support/Metrics.h"
#include "server/transport/ApiMessages.h"

namespace server {

std::optional<HttpAnswer> MetricsRoute::refuseBeforeBody(const HttpRequest& head) {
    // The path must match exactly; a query does not matter, since it is kept apart from the path.
    if (head.method == protocol::kMetrics.method && head.path == protocol::kMetrics.prefix) return std::nullopt;
    HttpAnswer answer;
    answer.status = protocol::kNotFound;
    answer.body = errorJson("this listener serves GET /metrics only").dump();
    answer.close = true;
    return answer;
}

awaitable<HttpAnswer> MetricsRoute::handle(HttpRequest&, std::size_t) {
    HttpAnswer answer;
    // The text is produced anew for each request.
    answer.body = metrics_.prometheusText();
    answer.contentType = "text/plain; version=0.0.4";
    co_return answer;
}

}  // namespace server
