/*
 * Supplies pass-through defaults for the three hooks, so an interceptor overrides just the stages
 * it changes; each default moves its argument into a next decision.
 */
#include "platform/http/http_interceptor.h"

QCoro::Task<RequestDecision> HttpInterceptor::onRequest(RequestOptions options)
{
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ResponseDecision> HttpInterceptor::onResponse(HttpResponse response)
{
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> HttpInterceptor::onError(HttpError error)
{
    co_return ErrorDecision::next(std::move(error));
}
