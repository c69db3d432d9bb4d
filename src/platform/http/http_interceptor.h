#pragma once

#include "platform/http/http_error.h"
#include "platform/http/http_response.h"
#include "platform/http/request_options.h"

#include <qcoro/qcorotask.h>

#include <variant>

// What onRequest decided: send on with these options, answer with a response, or fail.
class RequestDecision final {
public:
    [[nodiscard]] static RequestDecision next(RequestOptions options) { return RequestDecision(std::move(options)); }
    [[nodiscard]] static RequestDecision resolve(HttpResponse response) { return RequestDecision(std::move(response)); }
    [[nodiscard]] static RequestDecision reject(HttpError error) { return RequestDecision(std::move(error)); }

    [[nodiscard]] bool isNext() const { return std::holds_alternative<RequestOptions>(m_value); }
    [[nodiscard]] bool isResolve() const { return std::holds_alternative<HttpResponse>(m_value); }
    [[nodiscard]] bool isReject() const { return std::holds_alternative<HttpError>(m_value); }
    [[nodiscard]] RequestOptions &options() { return std::get<RequestOptions>(m_value); }
    [[nodiscard]] HttpResponse &response() { return std::get<HttpResponse>(m_value); }
    [[nodiscard]] HttpError &error() { return std::get<HttpError>(m_value); }

private:
    template<typename T>
    explicit RequestDecision(T value)
        : m_value(std::move(value))
    {
    }

    std::variant<RequestOptions, HttpResponse, HttpError> m_value;
};

// What onResponse decided: hand the (possibly changed) response on, or fail.
class ResponseDecision final {
public:
    [[nodiscard]] static ResponseDecision next(HttpResponse response) { return ResponseDecision(std::move(response)); }
    [[nodiscard]] static ResponseDecision reject(HttpError error) { return ResponseDecision(std::move(error)); }

    [[nodiscard]] bool isNext() const { return std::holds_alternative<HttpResponse>(m_value); }
    [[nodiscard]] bool isReject() const { return std::holds_alternative<HttpError>(m_value); }
    [[nodiscard]] HttpResponse &response() { return std::get<HttpResponse>(m_value); }
    [[nodiscard]] HttpError &error() { return std::get<HttpError>(m_value); }

private:
    template<typename T>
    explicit ResponseDecision(T value)
        : m_value(std::move(value))
    {
    }

    std::variant<HttpResponse, HttpError> m_value;
};

// What onError decided: hand an error on (the same or another one), or recover with a response.
class ErrorDecision final {
public:
    [[nodiscard]] static ErrorDecision next(HttpError error) { return ErrorDecision(std::move(error)); }
    [[nodiscard]] static ErrorDecision resolve(HttpResponse response) { return ErrorDecision(std::move(response)); }

    [[nodiscard]] bool isNext() const { return std::holds_alternative<HttpError>(m_value); }
    [[nodiscard]] bool isResolve() const { return std::holds_alternative<HttpResponse>(m_value); }
    [[nodiscard]] HttpError &error() { return std::get<HttpError>(m_value); }
    [[nodiscard]] HttpResponse &response() { return std::get<HttpResponse>(m_value); }

private:
    template<typename T>
    explicit ErrorDecision(T value)
        : m_value(std::move(value))
    {
    }

    std::variant<HttpError, HttpResponse> m_value;
};

// A hook into every request of an HttpClient. Interceptors run in the order they were added:
// - onRequest of each, before sending. next goes on to the following interceptor (and then to the network);
//   resolve returns that response to the caller at once (no further hook runs, not even onResponse);
//   reject runs the error chain.
// - onResponse of each, for a response with a status in 200-299. next goes on; reject runs the error chain.
// - onError of each, for a failed transfer, a status outside 200-299, or a rejection above. next goes on with
//   that error (the caller receives the last one); resolve returns that response to the caller at once.
// An HttpError thrown from a hook counts as a rejection (from onError: as next with that error); any other
// exception leaves fetch unchanged. An interceptor may send a request itself through HttpClient::fetch, for
// instance to repeat one after refreshing credentials; such a request passes the whole chain again.
// The defaults hand everything on unchanged.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;

    virtual QCoro::Task<RequestDecision> onRequest(RequestOptions options);
    virtual QCoro::Task<ResponseDecision> onResponse(HttpResponse response);
    virtual QCoro::Task<ErrorDecision> onError(HttpError error);

protected:
    HttpInterceptor() = default;
};
