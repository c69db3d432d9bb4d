/*
 * Turns a call into request options, takes them through the interceptors and the transport, and
 * ends in a response or a thrown HttpError. request() composes the options and hands them to
 * fetch(), which runs the request hooks, the transfer and the response hooks, and turns to the
 * error hooks after a failure. Each hook receives what the one before it passed on. The client may
 * be destroyed while fetch() is suspended, so after each await it checks a guarded pointer before
 * going on.
 */
#include "platform/http/http_client.h"

#include "platform/http/http_transport.h"

#include <QPointer>

namespace {

constexpr QStringView kClosedMessage = u"HTTP 客户端已关闭";
constexpr QStringView kDestroyedMessage = u"HTTP 客户端已销毁";

// A request's own value wins; zero or less means no limit.
std::optional<std::chrono::milliseconds> effectiveLimit(
    const std::optional<std::chrono::milliseconds> &own, const std::optional<std::chrono::milliseconds> &client)
{
    // A request's zero still counts as its own value: 0 against the client's 5000 ms gives no
    // limit, while an unset value gives 5000 ms.
    const auto limit = own ? own : client;
    if (limit && limit->count() <= 0)
        return std::nullopt;
    return limit;
}

} // namespace

HttpClient::HttpClient(HttpClientOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_transport(new HttpTransport(this))
{
}

HttpClient::~HttpClient()
{
    // Before the members go: the transfers end now and their callers resume later, seeing the client gone.
    delete m_transport;
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    if (interceptor)
        m_interceptors.push_back(std::move(interceptor));
}

qsizetype HttpClient::inFlightCount() const
{
    return m_transport->inFlightCount();
}

void HttpClient::close(bool force)
{
    // Set before the aborts, so a caller that tries again while they run is already refused.
    m_closed = true;
    if (force)
        m_transport->abortAll(kClosedMessage.toString());
}

RequestOptions HttpClient::compose(const QString &path, const QString &method, RequestBody data,
    const Json &queryParameters, const RequestOverrides &overrides) const
{
    RequestOptions options;
    options.method = method.toUpper();
    options.baseUrl = m_options.baseUrl;
    options.path = path;
    // Anything but an object is taken as empty, since the call's parameters are then assigned by
    // key. Client parameters a=1, b=2 with a call's b=3 give a=1, b=3.
    options.queryParameters = m_options.queryParameters.is_object() ? m_options.queryParameters : Json::object();
    if (queryParameters.is_object()) {
        for (const auto &[key, value] : queryParameters.items())
            options.queryParameters[key] = value;
    }
    options.headers = m_options.headers;
    options.headers.merge(overrides.headers);
    options.data = std::move(data);
    options.contentType = overrides.contentType.value_or(m_options.contentType);
    options.responseType = overrides.responseType.value_or(m_options.responseType);
    // The time-outs and redirect settings stay unset when the override is; transfer() fills in the
    // client's values, so options passed straight to fetch() get the same defaults.
    options.connectTimeout = overrides.connectTimeout;
    options.sendTimeout = overrides.sendTimeout;
    options.receiveTimeout = overrides.receiveTimeout;
    options.followRedirects = overrides.followRedirects;
    options.maxRedirects = overrides.maxRedirects;
    options.acceptedStatuses = overrides.acceptedStatuses;
    options.extra = overrides.extra.is_object() ? overrides.extra : Json::object();
    return options;
}

QCoro::Task<HttpResponse> HttpClient::request(QString path, QString method, RequestBody data, Json queryParameters,
    RequestOverrides overrides, CancelTokenPtr cancelToken, ProgressCallback onSendProgress,
    ProgressCallback onReceiveProgress)
{
    RequestOptions options = compose(path, method, std::move(data), queryParameters, overrides);
    options.cancelToken = std::move(cancelToken);
    options.onSendProgress = std::move(onSendProgress);
    options.onReceiveProgress = std::move(onReceiveProgress);
    // This is a plain function, not a coroutine: the options are composed during the call itself,
    // and the task returned is the one fetch() makes.
    return fetch(std::move(options));
}

QCoro::Task<HttpResponse> HttpClient::transfer(const RequestOptions &options)
{
    TransferPolicy policy;
    policy.limits.connect = effectiveLimit(options.connectTimeout, m_options.connectTimeout);
    policy.limits.send = effectiveLimit(options.sendTimeout, m_options.sendTimeout);
    policy.limits.receive = effectiveLimit(options.receiveTimeout, m_options.receiveTimeout);
    policy.followRedirects = options.followRedirects.value_or(m_options.followRedirects);
    policy.maxRedirects = options.maxRedirects.value_or(m_options.maxRedirects);
    return m_transport->send(options, policy);
}

QCoro::Task<HttpResponse> HttpClient::fetch(RequestOptions options)
{
    // Turns null when the client is destroyed; after an await, members may be used only once this
    // has been checked.
    QPointer<HttpClient> self(this);
    // A copy, so an interceptor stays alive while its hook runs even if the client goes away.
    const auto interceptors = m_interceptors;
    if (options.baseUrl.isEmpty())
        options.baseUrl = m_options.baseUrl;
    // Thrown inside a coroutine, so the error reaches the caller through the awaited task, not
    // from the call itself.
    if (m_closed)
        throw HttpError::cancel(options, kClosedMessage.toString());

    std::optional<HttpError> failure;
    for (const auto &interceptor : interceptors) {
        std::optional<RequestDecision> decision;
        try {
            decision = co_await interceptor->onRequest(options);
        } catch (HttpError &error) {
            // An HttpError thrown by a hook counts as a rejection with that error; an exception of
            // another type leaves fetch() without passing the error hooks.
            decision = RequestDecision::reject(std::move(error));
        }
        if (!self)
            throw HttpError::cancel(options, kDestroyedMessage.toString());
        // A response supplied here goes straight to the caller: no transfer takes place and no
        // response hook sees it.
        if (decision->isResolve())
            co_return std::move(decision->response());
        if (decision->isReject()) {
            // The remaining request hooks and the transfer are skipped, but the error hooks start
            // from the first interceptor, so one whose request hook never ran can still see the
            // error.
            failure = std::move(decision->error());
            break;
        }
        options = std::move(decision->options());
    }

    // Once this stage is over, exactly one of response and failure holds a value. The response
    // hooks keep it so, which is why the error loop can read failure without a check.
    std::optional<HttpResponse> response;
    if (!failure) {
        try {
            response = co_await transfer(options);
        } catch (HttpError &error) {
            failure = std::move(error);
        }
        if (!self)
            throw HttpError::cancel(options, kDestroyedMessage.toString());
    }

    // Runs in the order the interceptors were added; a rejection empties response, and the loop's
    // condition then ends it.
    for (auto it = interceptors.cbegin(); response && it != interceptors.cend(); ++it) {
        std::optional<ResponseDecision> decision;
        try {
            decision = co_await (*it)->onResponse(std::move(*response));
        } catch (HttpError &error) {
            decision = ResponseDecision::reject(std::move(error));
        }
        if (!self)
            throw HttpError::cancel(options, kDestroyedMessage.toString());
        if (decision->isReject()) {
            failure = std::move(decision->error());
            response.reset();
        } else {
            response = std::move(decision->response());
        }
    }
    if (response)
        co_return std::move(*response);

    // Starts from the first interceptor wherever the failure arose. A hook that throws an
    // HttpError only replaces the current error for the next one; a hook that resolves ends the
    // call with its response, which passes no response hook.
    for (const auto &interceptor : interceptors) {
        std::optional<ErrorDecision> decision;
        try {
            decision = co_await interceptor->onError(*failure);
        } catch (HttpError &error) {
            decision = ErrorDecision::next(std::move(error));
        }
        if (!self)
            throw HttpError::cancel(options, kDestroyedMessage.toString());
        if (decision->isResolve())
            co_return std::move(decision->response());
        failure = std::move(decision->error());
    }
    throw *failure;
}
