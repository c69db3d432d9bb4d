/*
 * Supplies the neutral steps a policy inherits: preparation and reply checks do nothing, and serve
 * runs the road once.
 */
#include "api/client/request_policy.h"

QCoro::Task<void> RequestPolicy::beforeSend(RequestExchange &) const
{
    co_return;
}

void RequestPolicy::afterReceive(RequestExchange &, const ReceivedReply &) const { }

QCoro::Task<Json> RequestPolicy::serve(RequestExchange exchange, RequestRoad road) const
{
    auto running = road(std::move(exchange));
    co_return co_await std::move(running);
}
