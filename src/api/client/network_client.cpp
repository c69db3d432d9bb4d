#include "api/client/network_client.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception_mapper.h"
#include "api/client/app_transaction_paths.h"
#include "api/client/comment_presentation_policy.h"
#include "api/client/page_cache_reader.h"
#include "api/companion/companion_paths.h"
#include "payment/apple_environment_proof.h"
#include "platform/http/http_client.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

#include <algorithm>
#include <vector>

namespace {

const QString kFormatMessage = QStringLiteral("服务器返回数据格式异常");
const QString kTypeMessage = QStringLiteral("服务器返回数据类型异常");

bool isFirstPage(const Json &query)
{
    const Json *cursor = JsonRead::find(query, "cursor");
    return !cursor || cursor->is_null() || (cursor->is_string() && cursor->get_ref<const std::string &>().empty());
}

// The reply of a comment-rule GET must confirm the rule; a failed envelope is left to the envelope check.
void checkCommentPresentation(const Json &body)
{
    if (!body.is_object() || ApiExceptionMapper::readCode(body) != 0)
        return;
    const Json *data = JsonRead::find(body, "data");
    const Json *presentation = data ? JsonRead::find(*data, "comment_presentation") : nullptr;
    if (!presentation || *presentation != Json("v2")) {
        throw ApiException(
            ApiExceptionType::business, QStringLiteral("当前服务版本暂不支持评论展示规则，请稍后重试"));
    }
}

Json decodeEnvelope(const Json &body, int status)
{
    const Json &envelope = ApiDecoders::object(body);
    if (!JsonRead::find(envelope, "code"))
        throw JsonFormatError("统一响应缺少 code");
    const auto code = ApiExceptionMapper::readCode(envelope);
    if (!code)
        throw JsonFormatError("统一响应缺少 code");
    const Json *data = JsonRead::find(envelope, "data");
    if (*code != 0) {
        // Kept as sent: a message of spaces is still the server's message.
        const QString message = JsonRead::optionalText(envelope, "message").value_or(QString());
        throw ApiException::business(*code, message.isEmpty() ? QStringLiteral("请求失败，请稍后重试") : message, status,
            ApiExceptionMapper::readTraceId(envelope), data ? std::optional<Json>(*data) : std::nullopt);
    }
    return data ? *data : Json();
}

// A write whose answer was lost may still have happened; with the offline cache on, say so instead of "failed".
ApiException offlineWriteFailure(const ApiException &mapped, const QString &method, bool cacheActive)
{
    const bool lostAnswer
        = mapped.type() == ApiExceptionType::connection || mapped.type() == ApiExceptionType::timeout;
    if (!cacheActive || method == QLatin1String("GET") || !lostAnswer)
        return mapped;
    return ApiException(mapped.type(), QStringLiteral("网络连接异常，请联网后刷新确认操作结果"), mapped.code(),
        std::nullopt, mapped.statusCode(), std::nullopt, mapped.cause());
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
    return m_settings->pageCache && m_settings->pageCache->isActive();
}

QString NetworkClient::pageCacheKey(const QString &path, const Json &queryParameters)
{
    std::vector<std::pair<QString, const Json *>> entries;
    if (queryParameters.is_object()) {
        for (auto it = queryParameters.begin(); it != queryParameters.end(); ++it)
            entries.emplace_back(JsonRead::fromStd(it.key()), &it.value());
    }
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return Text::compareCodeUnits(a.first, b.first) < 0; });
    Json sorted = Json::object();
    for (const auto &[key, value] : entries)
        sorted[JsonRead::toStd(key)] = *value;
    return JsonRead::dumpCompact(Json::array({JsonRead::toStd(path), sorted}));
}

Json NetworkClient::presentationQuery(
    const NetworkClientSettings &settings, const QString &path, const QString &method, const Json &query)
{
    Json result = query.is_object() ? query : Json::object();
    if (settings.commentPresentationV2 && method == QLatin1String("GET") && CommentPresentationPolicy::applies(path))
        result["comment_presentation"] = "v2";
    return result;
}

QCoro::Task<void> NetworkClient::postEmpty(QString path, RequestBody data, RequestOverrides options) const
{
    NetworkRequestArgs args;
    args.data = std::move(data);
    args.options = std::move(options);
    co_await request<bool>(std::move(path), [](const Json &) { return true; }, QStringLiteral("POST"), std::move(args));
}

QCoro::Task<NetworkClient::RawReply> NetworkClient::fetchData(
    Settings settings, QString path, QString method, NetworkRequestArgs args)
{
    const bool commentRule = settings->commentPresentationV2 && method == QLatin1String("GET")
        && CommentPresentationPolicy::applies(path);
    const Json query = presentationQuery(*settings, path, method, args.queryParameters);

    // The guard runs before anything else can fail or be sent; its own failure reaches the caller as it is.
    if (isCompanionPath(path)) {
        const bool statusRead
            = method.toUpper() == QLatin1String("GET") && companionRelativePath(path) == QStringLiteral("/status");
        if (!statusRead && settings->companionRequestGuard)
            co_await settings->companionRequestGuard(path, method);
    }

    const bool cacheActive = settings->pageCache && settings->pageCache->isActive();
    try {
        RawReply reply;
        RequestOverrides options = std::move(args.options);
        if (AppTransactionPaths::needsStatement(path, settings->membershipAppTransaction)) {
            if (!settings->appTransactionLoader)
                throw ApiException(ApiExceptionType::business, QStringLiteral("Apple 支付环境暂不可用，请稍后重试"));
            reply.statement = co_await settings->appTransactionLoader();
            options.headers.set(QStringLiteral("X-Apple-App-Transaction"), *reply.statement);
        }
        if (!settings->httpClient)
            throw ApiException(ApiExceptionType::unknown, QStringLiteral("请求失败，请稍后重试"));
        const HttpResponse response = co_await settings->httpClient->request(path, method, std::move(args.data), query,
            std::move(options), std::move(args.cancelToken), std::move(args.onSendProgress));
        if (commentRule)
            checkCommentPresentation(response.data);
        reply.data = decodeEnvelope(response.data, response.statusCode);
        co_return reply;
    } catch (const ApiException &) {
        throw;
    } catch (const HttpError &error) {
        throw offlineWriteFailure(ApiExceptionMapper::fromHttpError(error), method, cacheActive);
    } catch (...) {
        rethrowDecodeFailure(std::current_exception());
    }
}

QCoro::Task<void> NetworkClient::loadThroughCache(
    Settings settings, QString path, Json query, NetworkRequestArgs args, std::function<void(const Json &)> decode,
    std::function<void(const Json &)> validate)
{
    PageCacheLoad load;
    load.key = pageCacheKey(path, query);
    load.section = *args.offlineSection;
    load.view = args.offlineView.value_or(QString());
    load.notifyFailure = isFirstPage(query);
    load.decode = std::move(decode);
    load.validate = std::move(validate);
    NetworkRequestArgs loaderArgs;
    loaderArgs.queryParameters = query;
    loaderArgs.options = args.options;
    loaderArgs.cancelToken = args.cancelToken;
    // Not a coroutine itself: a lambda's captures may be gone before a coroutine body would resume.
    load.loader = [settings, path, loaderArgs]() { return fetchRawData(settings, path, loaderArgs); };
    co_await settings->pageCache->load(std::move(load));
}

QCoro::Task<Json> NetworkClient::fetchRawData(Settings settings, QString path, NetworkRequestArgs args)
{
    RawReply reply = co_await fetchData(std::move(settings), std::move(path), QStringLiteral("GET"), std::move(args));
    co_return std::move(reply.data);
}

void NetworkClient::rethrowDecodeFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &) {
        throw;
    } catch (const JsonFormatError &) {
        throw ApiException(ApiExceptionType::invalidResponse, kFormatMessage, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::current_exception());
    } catch (const Json::parse_error &) {
        throw ApiException(ApiExceptionType::invalidResponse, kFormatMessage, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt, std::current_exception());
    } catch (const JsonTypeError &) {
        throw ApiException(ApiExceptionType::invalidResponse, kTypeMessage, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::current_exception());
    } catch (const Json::type_error &) {
        throw ApiException(ApiExceptionType::invalidResponse, kTypeMessage, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, std::current_exception());
    }
}

std::optional<QString> NetworkClient::displayEnvironment(const std::optional<QString> &statement)
{
    return AppleEnvironmentProof::displayEnvironment(statement);
}
