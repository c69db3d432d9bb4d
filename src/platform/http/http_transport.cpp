/*
 * Carries one request from options to decoded response as a coroutine and maps transfer failures
 * to an HttpError. send() encodes the options, runs an HttpTransfer held in the coroutine frame,
 * then checks in order for an abort, a missing answer and an unaccepted status. m_transfers holds
 * pointers to those transfers so that abortAll() can reach them. The transport may be destroyed
 * while send() is suspended, so its members are used again only after the self check.
 */
#include "platform/http/http_transport.h"

#include "platform/http/network_error_classifier.h"
#include "platform/http/request_encoder.h"
#include "platform/http/trusted_certificates.h"
#include "platform/http/response_decoder.h"

#include "platform/http/network_access.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace {

constexpr QStringView kTransportDestroyedMessage = u"HTTP 客户端已销毁";

QString cancelMessage(const QString &reason)
{
    return reason.isEmpty() ? QStringLiteral("请求已取消") : reason;
}

QString messageFor(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::connectionError:
        return QStringLiteral("无法连接到服务器");
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("连接超时");
    case HttpErrorKind::receiveTimeout:
        return QStringLiteral("接收超时");
    case HttpErrorKind::sendTimeout:
        return QStringLiteral("发送超时");
    case HttpErrorKind::badCertificate:
        return QStringLiteral("服务器证书校验失败");
    case HttpErrorKind::cancel:
        return cancelMessage(QString());
    // Ordinary status failures use HttpError::badResponse() instead, so this text serves only a
    // transfer that did not count as answered.
    case HttpErrorKind::badResponse:
        return QStringLiteral("重定向失败");
    case HttpErrorKind::unknown:
        break;
    }
    return QStringLiteral("请求失败");
}

HttpResponse responseOf(const RequestOptions &options, const HttpTransfer::Outcome &outcome)
{
    HttpResponse response;
    response.requestOptions = options;
    response.statusCode = outcome.statusCode.value_or(0);
    response.statusMessage = outcome.statusMessage;
    response.headers = outcome.headers;
    response.rawBody = outcome.body;
    response.finalUrl = outcome.finalUrl;
    return response;
}

} // namespace

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
    , m_network(new NetworkAccess(this))
{
    TrustedCertificates::installBuiltIn();
}

// Runs while m_network and its replies still exist; the suspended send() calls resume afterwards,
// find self null and throw a cancel error.
HttpTransport::~HttpTransport()
{
    abortAll(kTransportDestroyedMessage.toString());
}

void HttpTransport::abortAll(const QString &message)
{
    // Aborting ends each transfer at once, but the awaiting coroutines resume later from the event loop,
    // so the list does not change under this loop.
    const QList<HttpTransfer *> transfers = m_transfers;
    for (HttpTransfer *transfer : transfers)
        transfer->abort(HttpErrorKind::cancel, message);
}

QCoro::Task<HttpResponse> HttpTransport::send(RequestOptions options, TransferPolicy policy)
{
    QPointer<HttpTransport> self(this);
    if (options.cancelToken && options.cancelToken->isCancelled())
        throw HttpError::cancel(options, cancelMessage(options.cancelToken->reason()));

    // Its address goes into m_transfers and the cancel lambda, and stays valid because the
    // coroutine frame keeps the transfer across the await.
    HttpTransfer transfer(m_network, RequestEncoder::encode(options, policy.followRedirects, policy.maxRedirects),
        policy.limits, options.onSendProgress, options.onReceiveProgress);
    if (options.cancelToken) {
        connect(options.cancelToken.get(), &CancelToken::cancelled, &transfer,
            [&transfer](const QString &reason) { transfer.abort(HttpErrorKind::cancel, cancelMessage(reason)); });
    }
    m_transfers.append(&transfer);
    transfer.start();
    // A transfer that ended inside start() has already emitted done(), and awaiting it now would
    // never resume.
    if (!transfer.isDone())
        co_await qCoro(&transfer, &HttpTransfer::done);
    if (!self)
        throw HttpError::cancel(options, kTransportDestroyedMessage.toString());
    m_transfers.removeOne(&transfer);

    const HttpTransfer::Outcome &outcome = transfer.outcome();
    // Checked first, since an aborted reply may also leave a network error that would otherwise be
    // classified.
    if (outcome.abortKind)
        throw HttpError(*outcome.abortKind, options, outcome.abortMessage, std::nullopt, outcome.errorText);

    // Qt reports a status such as 404 as an error too, so errors that isHttpStatusError() accepts
    // still count as answers. A status that comes with another error does not.
    const bool answered = outcome.statusCode
        && (outcome.error == QNetworkReply::NoError || NetworkErrorClassifier::isHttpStatusError(outcome.error));
    if (!answered) {
        const HttpErrorKind kind = NetworkErrorClassifier::classify(outcome.error, outcome.requestWentOut);
        std::optional<HttpResponse> response;
        if (kind == HttpErrorKind::badResponse && outcome.statusCode) {
            response = responseOf(options, outcome);
            response->data = ResponseDecoder::decodeJson(outcome.body);
        }
        throw HttpError(kind, options, messageFor(kind), std::move(response), outcome.errorText);
    }

    HttpResponse response = responseOf(options, outcome);
    response.data = co_await ResponseDecoder::decode(outcome.body, outcome.contentLength, options.responseType);
    // Decoding is a second suspension point, so the transport may have gone since the last check.
    if (!self)
        throw HttpError::cancel(options, kTransportDestroyedMessage.toString());
    // A 304 is returned like a success when acceptedStatuses lists it, and thrown otherwise.
    if (!response.isSuccess() && !options.acceptedStatuses.contains(response.statusCode))
        throw HttpError::badResponse(std::move(response));
    co_return response;
}
