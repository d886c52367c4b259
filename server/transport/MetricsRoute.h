#pragma once
// GET /metrics, the one route of the metrics listener: the counters in the Prometheus text
// format. It has a listener of its own (loopback by default) so that the public port never
// serves it, and a scrape is never held up by, nor counted with, the game's requests.
#include "server/transport/HttpFront.h"

namespace server {

class Metrics;

class MetricsRoute : public HttpHandler {
public:
    explicit MetricsRoute(Metrics& metrics) : metrics_(metrics) {}

    std::optional<HttpAnswer> refuseBeforeBody(const HttpRequest& head) override;
    awaitable<HttpAnswer> handle(HttpRequest& request, std::size_t loop) override;
    std::size_t largestBody() const override { return 0; }

private:
    Metrics& metrics_;
};

}  // namespace server
