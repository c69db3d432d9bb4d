#pragma once

#include "api/client/api_exception.h"
#include "async/cancel_token.h"
#include "platform/http/request_body.h"
#include "platform/http/request_options.h"
#include "platform/http/request_overrides.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class HttpClient;
class PageCacheReader;

// Refuses a companion request by failing; completes when it may be sent.
using CompanionRequestGuard = std::function<QCoro::Task<void>(const QString &path, const QString &method)>;
// Yields the signed App Store app-transaction statement.
using AppTransactionLoader = std::function<QCoro::Task<QString>()>;
// Receives "sandbox", "production" or none, just before a successful reply is decoded.
using AppleDisplayEnvironmentCallback = std::function<void(const std::optional<QString> &environment)>;

// The named arguments of every NetworkClient operation; each operation reads the ones it takes.
struct NetworkRequestArgs final {
    RequestBody data;
    Json queryParameters = Json::object();
    // Headers, content type and extra values for the HTTP client's interceptors; the method always comes from the call.
    RequestOverrides options;
    CancelTokenPtr cancelToken;
    ProgressCallback onSendProgress;
    AppleDisplayEnvironmentCallback onAppleDisplayEnvironment;
    // Page-cache section and view of a GET; ignored while the cache is not active.
    std::optional<QString> offlineSection;
    std::optional<QString> offlineView;
};

struct NetworkClientSettings final {
    std::shared_ptr<HttpClient> httpClient;
    std::shared_ptr<PageCacheReader> pageCache;
    CompanionRequestGuard companionRequestGuard;
    AppTransactionLoader appTransactionLoader;
    // Also attach the statement to membership and bookmark reads.
    bool membershipAppTransaction = false;
    // Ask for, and insist on, comment presentation "v2" on the policy's paths.
    bool commentPresentationV2 = true;
};

// The application's one REST client. Paths are relative to the API base; a decoder turns the envelope's "data" into
// the caller's type. Path-based query and headers, the companion guard and the page cache are applied here; every
// failure reaches the caller as an ApiException, except errors a decoder raises that are neither format nor type
// errors. Holds no state between requests, so it may be shared freely.
class NetworkClient final {
public:
    template<typename T> using Decoder = std::function<T(const Json &data)>;

    explicit NetworkClient(NetworkClientSettings settings);

    template<typename T> QCoro::Task<T> get(QString path, Decoder<T> decoder, NetworkRequestArgs args = {}) const;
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
    template<typename T> QCoro::Task<T> deleteRequest(QString path, Decoder<T> decoder, NetworkRequestArgs args = {}) const
    {
        return request<T>(std::move(path), std::move(decoder), QStringLiteral("DELETE"), std::move(args));
    }
    // Ignores the envelope's "data".
    QCoro::Task<void> postEmpty(QString path, RequestBody data = {}, RequestOverrides options = {}) const;
    // A multipart POST.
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
    // The page cache is present and active.
    [[nodiscard]] bool mobileDisplayCacheEnabled() const;
    [[nodiscard]] const NetworkClientSettings &settings() const { return *m_settings; }

    // The page-cache key of a GET: the compact JSON text of [path, query with its keys in code-unit order].
    [[nodiscard]] static QString pageCacheKey(const QString &path, const Json &queryParameters);
    // The query with "comment_presentation" = "v2" when the rule applies to this GET, else unchanged.
    [[nodiscard]] static Json presentationQuery(
        const NetworkClientSettings &settings, const QString &path, const QString &method, const Json &query);

private:
    using Settings = std::shared_ptr<const NetworkClientSettings>;
    struct RawReply {
        Json data;
        std::optional<QString> statement;
    };

    // Steps up to the envelope: guard, statement, send, comment check, envelope; every failure already mapped.
    static QCoro::Task<RawReply> fetchData(Settings settings, QString path, QString method, NetworkRequestArgs args);
    static QCoro::Task<Json> fetchRawData(Settings settings, QString path, NetworkRequestArgs args);
    // The page-cache branch of get; decode fills the caller's result.
    static QCoro::Task<void> loadThroughCache(Settings settings, QString path, Json query, NetworkRequestArgs args,
        std::function<void(const Json &)> decode, std::function<void(const Json &)> validate);
    // Format and type errors of decoding become invalidResponse; everything else is rethrown as it is.
    [[noreturn]] static void rethrowDecodeFailure(std::exception_ptr error);
    [[nodiscard]] static std::optional<QString> displayEnvironment(const std::optional<QString> &statement);

    Settings m_settings;
};

template<typename T>
QCoro::Task<T> NetworkClient::request(QString path, Decoder<T> decoder, QString method, NetworkRequestArgs args) const
{
    const Settings settings = m_settings;
    const auto onEnvironment = args.onAppleDisplayEnvironment;
    RawReply reply = co_await fetchData(settings, std::move(path), std::move(method), std::move(args));
    if (onEnvironment)
        onEnvironment(displayEnvironment(reply.statement));
    try {
        co_return decoder(reply.data);
    } catch (...) {
        rethrowDecodeFailure(std::current_exception());
    }
}

template<typename T> QCoro::Task<T> NetworkClient::get(QString path, Decoder<T> decoder, NetworkRequestArgs args) const
{
    const Settings settings = m_settings;
    if (!args.offlineSection || !mobileDisplayCacheEnabled())
        co_return co_await request<T>(std::move(path), std::move(decoder), QStringLiteral("GET"), std::move(args));
    auto result = std::make_shared<std::optional<T>>();
    Json query = presentationQuery(*settings, path, QStringLiteral("GET"), args.queryParameters);
    // Checks a refreshed copy later without touching this call's result.
    std::function<void(const Json &)> validate = [decoder](const Json &data) {
        try {
            (void)decoder(data);
        } catch (...) {
            rethrowDecodeFailure(std::current_exception());
        }
    };
    std::function<void(const Json &)> decode = [decoder = std::move(decoder), result](const Json &data) {
        try {
            result->emplace(decoder(data));
        } catch (...) {
            rethrowDecodeFailure(std::current_exception());
        }
    };
    // Built apart from the co_await: GCC 12 destroys a capturing lambda written inside one twice.
    auto loading = loadThroughCache(settings, std::move(path), std::move(query), std::move(args), std::move(decode),
        std::move(validate));
    co_await std::move(loading);
    if (!*result)
        throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("服务器返回数据格式异常"));
    co_return std::move(**result);
}
