#pragma once

#include "api/client/api_exception.h"
#include "api/client/network_request_args.h"
#include "api/client/request_policy_types.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class HttpClient;

struct NetworkClientSettings final {
    std::shared_ptr<HttpClient> httpClient;
    // The features' rules, in the order their steps run.
    RequestPolicies policies;
};

// The application's one REST client. Paths are relative to the API base; a decoder turns the envelope's "data" into
// the caller's type. The registered request policies add path-based query and headers, guard, check and cache
// requests; every failure reaches the caller as an ApiException, except errors a decoder raises that are neither
// format nor type errors. Holds no state between requests, so it may be shared freely.
class NetworkClient final {
public:
    template<typename T> using Decoder = std::function<T(const Json &data)>;

    explicit NetworkClient(NetworkClientSettings settings);

    template<typename T> QCoro::Task<T> get(QString path, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("GET"), std::move(args));
    }
    template<typename T> QCoro::Task<T> post(QString path, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("POST"), std::move(args));
    }
    template<typename T> QCoro::Task<T> put(QString path, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("PUT"), std::move(args));
    }
    template<typename T>
    QCoro::Task<T> patch(QString path, RequestBody data, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        args.data = std::move(data);
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("PATCH"), std::move(args));
    }
    template<typename T>
    QCoro::Task<T> deleteRequest(QString path, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("DELETE"), std::move(args));
    }
    // Ignores the envelope's "data".
    QCoro::Task<void> postEmpty(QString path, RequestBody data = {}, RequestOverrides options = {}) const;
    // A "multipart/form-data" POST.
    template<typename T>
    QCoro::Task<T> upload(QString path, FormData form, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        args.data = RequestBody(std::move(form));
        args.options.contentType = QStringLiteral("multipart/form-data");
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("POST"), std::move(args));
    }
    // The road every other operation ends on.
    template<typename T>
    QCoro::Task<T> request(QString path, Decoder<T> decoder, QString method, NetworkRequestArgs args = {}) const;

    [[nodiscard]] QString apiBaseUrl() const;
    // Some policy answers GET pages from the offline page cache.
    [[nodiscard]] bool mobileDisplayCacheEnabled() const;
    [[nodiscard]] const NetworkClientSettings &settings() const { return *m_settings; }

    // Format and type errors become invalidResponse; an ApiException and everything else is rethrown as it is.
    [[noreturn]] static void rethrowDecodeFailure(std::exception_ptr error);

private:
    // The whole road of one request, up to and including the envelope; yields its "data". check is the caller's
    // decoder for policies that keep or serve data later.
    [[nodiscard]] QCoro::Task<Json> fetch(
        QString path, QString method, NetworkRequestArgs args, ReplyDataCheck check) const;

    std::shared_ptr<const NetworkClientSettings> m_settings;
};

template<typename T>
QCoro::Task<T> NetworkClient::request(QString path, Decoder<T> decoder, QString method, NetworkRequestArgs args) const
{
    // Not a coroutine itself: a policy may run the check after this call ended, so it owns its decoder.
    ReplyDataCheck check = [decoder](const Json &data) {
        try {
            (void)decoder(data);
        } catch (...) {
            rethrowDecodeFailure(std::current_exception());
        }
    };
    auto fetching = fetch(std::move(path), std::move(method), std::move(args), std::move(check));
    const Json data = co_await std::move(fetching);
    try {
        co_return decoder(data);
    } catch (...) {
        rethrowDecodeFailure(std::current_exception());
    }
}
