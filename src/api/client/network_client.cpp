/*
 * Carries one REST call from its arguments to the envelope's "data". The client selects the
 * policies that match, then a recursive walk runs each policy's preparation and wraps its serve
 * step around everything after it; the innermost step sends the request and reads the envelope.
 * With policies A and B the order is A.beforeSend, A.serve, B.beforeSend, B.serve, send, then both
 * reply steps of A and B around the envelope check. A shared route holds the settings and the
 * selected policies for as long as any part of the walk may still run.
 */
#include "api/client/network_client.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception_mapper.h"
#include "api/client/page_cache_request_policy.h"
#include "api/client/request_policy.h"
#include "platform/http/http_client.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <vector>

namespace {

constexpr QStringView kNetworkFormatMessage = u"服务器返回数据格式异常";
constexpr QStringView kNetworkTypeMessage = u"服务器返回数据类型异常";

// The policies that apply to one request, kept alive with the settings they came from.
struct RequestRoute final {
    // Owns the policies that the raw pointers below refer to; without it they could dangle once
    // the client is destroyed during a request.
    std::shared_ptr<const NetworkClientSettings> settings;
    std::vector<const RequestPolicy *> policies;
};

Json decodeEnvelope(const Json &body, int status)
{
    const Json &envelope = ApiDecoders::object(body);
    if (!JsonRead::find(envelope, "code"))
        throw JsonFormatError("统一响应缺少 code");
    // No value here gets the same error as an absent code, so an envelope is never taken for a
    // success without a readable code.
    const auto code = ApiExceptionMapper::readCode(envelope);
    if (!code)
        throw JsonFormatError("统一响应缺少 code");
    const Json *data = JsonRead::find(envelope, "data");
    if (*code != 0) {
        // Kept as sent: a message of spaces is still the server's message.
        const QString message = JsonRead::optionalText(envelope, "message").value_or(QString());
        // A refusal may carry data as well, which travels inside the exception; an absent "data"
        // stays distinct as nullopt.
        throw ApiException::business(*code, message.isEmpty() ? QStringLiteral("请求失败，请稍后重试") : message,
            status, ApiExceptionMapper::readTraceId(envelope), data ? std::optional<Json>(*data) : std::nullopt);
    }
    // Success without "data" yields a null Json, so the caller's decoder decides whether that is
    // acceptable.
    return data ? *data : Json();
}

// Every failure of a step as the caller sees it: HTTP client errors through the mapper, then the decoding rules.
[[noreturn]] void rethrowRequestFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &httpError) {
        // Thrown from inside a handler, so the catch-all beside it does not see the mapped
        // exception again.
        throw ApiExceptionMapper::fromHttpError(httpError);
    } catch (...) {
        NetworkClient::rethrowDecodeFailure(std::current_exception());
    }
}

// Send, the reply steps before the envelope, the envelope, the reply steps after it.
QCoro::Task<Json> sendExchange(std::shared_ptr<const RequestRoute> route, RequestExchange exchange)
{
    // The reply steps and the envelope run inside this try too, so what they throw is mapped like
    // a failed send.
    try {
        const auto &httpClient = route->settings->httpClient;
        if (!httpClient)
            throw ApiException(ApiExceptionType::unknown, QStringLiteral("请求失败，请稍后重试"));
        NetworkRequestArgs &args = exchange.args;
        // The body and the progress callback are moved out, so reply steps must not rely on them
        // in the exchange; query, options and cancel token are handed over without a move.
        auto sending = httpClient->request(exchange.path, exchange.method, std::move(args.data), args.queryParameters,
            args.options, args.cancelToken, std::move(args.onSendProgress));
        const HttpResponse response = co_await std::move(sending);
        // This pass also covers replies the envelope check would refuse, since a nonzero code
        // throws just after it. A policy that throws here keeps the later ones from running.
        for (const RequestPolicy *policy : route->policies)
            policy->afterReceive(exchange, ReceivedReply { response.data, response.statusCode, nullptr });
        Json data = decodeEnvelope(response.data, response.statusCode);
        for (const RequestPolicy *policy : route->policies)
            policy->afterReceive(exchange, ReceivedReply { response.data, response.statusCode, &data });
        co_return data;
    } catch (...) {
        rethrowRequestFailure(std::current_exception());
    }
}

// The steps from the policy at index from on: its beforeSend, then its serve around the rest.
QCoro::Task<Json> travel(std::shared_ptr<const RequestRoute> route, std::size_t from, RequestExchange exchange)
{
    // An index past the last policy ends the recursion; with no matching policy the request is
    // sent at once.
    if (from == route->policies.size()) {
        auto sending = sendExchange(route, std::move(exchange));
        co_return co_await std::move(sending);
    }
    // The reference stays valid across the awaits because this frame holds route.
    const RequestPolicy &policy = *route->policies[from];
    // Only beforeSend is treated differently here. What serve throws leaves unmapped in both
    // cases, and failures of the send were already mapped further in.
    if (policy.passesFailuresUnchanged()) {
        auto preparing = policy.beforeSend(exchange);
        co_await std::move(preparing);
    } else {
        try {
            auto preparing = policy.beforeSend(exchange);
            co_await std::move(preparing);
        } catch (...) {
            rethrowRequestFailure(std::current_exception());
        }
    }
    // Not a coroutine: the road may run again after this frame is gone, so it owns its route.
    RequestRoad rest
        = [route, next = from + 1](RequestExchange later) { return travel(route, next, std::move(later)); };
    auto serving = policy.serve(std::move(exchange), std::move(rest));
    co_return co_await std::move(serving);
}

} // namespace

NetworkClient::NetworkClient(NetworkClientSettings settings)
    : m_settings(std::make_shared<const NetworkClientSettings>(std::move(settings)))
{
}

QString NetworkClient::apiBaseUrl() const
{
    return m_settings->httpClient ? m_settings->httpClient->options().baseUrl : QString();
}

bool NetworkClient::mobileDisplayCacheEnabled() const
{
    for (const auto &policy : m_settings->policies) {
        // The cast yields null for a null entry as well as for other policy types, so neither
        // needs its own test.
        const auto *cache = dynamic_cast<const PageCacheRequestPolicy *>(policy.get());
        if (cache && cache->isActive())
            return true;
    }
    return false;
}

QCoro::Task<void> NetworkClient::postEmpty(QString path, RequestBody data, RequestOverrides options) const
{
    NetworkRequestArgs args;
    args.data = std::move(data);
    args.options = std::move(options);
    // The empty check stands for having no decoder; the returned data is dropped, yet a nonzero
    // envelope code still fails the call.
    auto fetching = fetch(std::move(path), QStringLiteral("POST"), std::move(args), ReplyDataCheck());
    (void)co_await std::move(fetching);
}

QCoro::Task<Json> NetworkClient::fetch(
    QString path, QString method, NetworkRequestArgs args, ReplyDataCheck check) const
{
    // Policies and the send can then count on an object, even if the caller passed null.
    if (!args.queryParameters.is_object())
        args.queryParameters = Json::object();
    RequestExchange exchange { std::move(path), std::move(method), std::move(args), std::move(check), {} };
    auto route = std::make_shared<RequestRoute>();
    route->settings = m_settings;
    // Selection finishes before any beforeSend runs, so query values or headers added by one
    // policy cannot change which others apply.
    for (const auto &policy : m_settings->policies) {
        if (policy && policy->appliesTo(exchange))
            route->policies.push_back(policy.get());
    }
    auto travelling = travel(std::move(route), 0, std::move(exchange));
    co_return co_await std::move(travelling);
}

void NetworkClient::rethrowDecodeFailure(std::exception_ptr error)
{
    try {
        // An exception that matches no clause below simply leaves the function, which is how other
        // errors pass through unchanged and the noreturn promise holds.
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        throw;
    } catch (const JsonFormatError &) {
        // The current exception is kept as the cause, so the original parse detail is still
        // reachable behind the fixed message.
        throw ApiException(ApiExceptionType::invalidResponse, kNetworkFormatMessage.toString(), std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::current_exception());
    } catch (const Json::parse_error &) {
        throw ApiException(ApiExceptionType::invalidResponse, kNetworkFormatMessage.toString(), std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::current_exception());
    } catch (const JsonTypeError &) {
        throw ApiException(ApiExceptionType::invalidResponse, kNetworkTypeMessage.toString(), std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::current_exception());
    } catch (const Json::type_error &) {
        throw ApiException(ApiExceptionType::invalidResponse, kNetworkTypeMessage.toString(), std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::current_exception());
    }
}
