#pragma once

#include "platform/http/http_client_options.h"
#include "platform/http/http_error.h"
#include "platform/http/http_interceptor.h"
#include "platform/http/http_response.h"
#include "platform/http/request_body.h"
#include "platform/http/request_options.h"
#include "platform/http/request_overrides.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

class HttpTransport;

// The HTTP client beneath the REST layer: a base URL, time-outs, default headers, a redirect policy and an
// interceptor chain over QNetworkAccessManager. Every failure is an HttpError; every status outside 200-299
// is a badResponse error carrying the response, unless the request lists it in its accepted statuses. See
// HttpInterceptor for the order hooks run in.
class HttpClient final : public QObject {
    Q_OBJECT

public:
    explicit HttpClient(HttpClientOptions options, QObject *parent = nullptr);
    // Requests still in flight fail with a cancel error.
    ~HttpClient() override;

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);

    // Runs the interceptor chain and the transfer for options as they are (an empty baseUrl takes the
    // client's). Throws HttpError. The interceptors of this call live until it ends, even if the client does not;
    // when the client is destroyed mid-way the call fails with a cancel error and no further hook runs.
    QCoro::Task<HttpResponse> fetch(RequestOptions options);

    // Composes the options from the client's defaults and overrides, then fetches them.
    QCoro::Task<HttpResponse> request(QString path, QString method = QStringLiteral("GET"), RequestBody data = {},
        Json queryParameters = Json::object(), RequestOverrides overrides = {}, CancelTokenPtr cancelToken = {},
        ProgressCallback onSendProgress = {}, ProgressCallback onReceiveProgress = {});
    // The client's query parameters and headers with the call's laid over them; unset overrides keep the client's
    // values (time-outs and redirects are then resolved when the request is sent).
    [[nodiscard]] RequestOptions compose(const QString &path, const QString &method, RequestBody data,
        const Json &queryParameters, const RequestOverrides &overrides) const;

    // Refuses new requests (they fail with a cancel error). With force, requests in flight are aborted and fail
    // with a cancel error too; without it they complete.
    void close(bool force = false);
    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] const HttpClientOptions &options() const { return m_options; }
    [[nodiscard]] qsizetype inFlightCount() const;

private:
    QCoro::Task<HttpResponse> transfer(const RequestOptions &options);

    HttpClientOptions m_options;
    std::vector<std::shared_ptr<HttpInterceptor>> m_interceptors;
    HttpTransport *m_transport;
    bool m_closed = false;
};
