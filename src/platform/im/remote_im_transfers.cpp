/*
 * Sends one request for each transfer through the shared network object, suspends the coroutine
 * until the reply finishes, and turns the outcome into a single answer. Progress is reported from
 * signals while the coroutine is suspended. An upload takes its result from the JSON body, a
 * download from the HTTP status and then the file write. Both hold the whole body in memory.
 */
#include "platform/im/remote_im_transfers.h"

#include "platform/http/network_access.h"
#include "platform/http/trusted_certificates.h"
#include "platform/im/im_sdk_codes.h"
#include "utils/json_read.h"

#include <qcoro/qcorosignal.h>

#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace {

RemoteImAnswer remoteImTransferFailure(int code, const char *desc)
{
    return {code, QString::fromLatin1(desc), Json()};
}

// Resumes once the reply finished, or at once when it has.
QCoro::Task<void> remoteImTransferFinished(QPointer<NetworkReply> reply)
{
    // A finished reply would not signal again, so awaiting it would hang the caller; a null one
    // has nothing to await.
    if (reply && !reply->isFinished())
        co_await qCoro(reply.data(), &NetworkReply::finished);
}

} // namespace

RemoteImTransfers::RemoteImTransfers(QObject *parent)
    : QObject(parent)
    , m_network(new NetworkAccess(this))
{
    TrustedCertificates::installBuiltIn();
}

QCoro::Task<RemoteImAnswer> RemoteImTransfers::upload(QUrl url, QString token, QString localPath, Progress progress)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        co_return remoteImTransferFailure(ImSdkCode::kFileNotFound, "file not readable");
    const QByteArray bytes = file.readAll();
    network_module::WireRequest request;
    request.url = url;
    request.verb = QByteArrayLiteral("POST");
    request.body = bytes;
    request.hasBody = true;
    request.redirects = network_module::RedirectPolicy::manual;
    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/octet-stream")},
        {QByteArrayLiteral("X-Im-Upload-Token"), token.toUtf8()}};
    QPointer<NetworkReply> reply = m_network->send(request);
    if (progress)
        connect(reply, &NetworkReply::uploadProgress, reply, [progress](qint64 sent, qint64 total) {
            if (total > 0)
                progress(sent, total);
        });
    // Either object may be destroyed while the coroutine is suspended, so both are watched by
    // guarded pointers and checked before the reply is read.
    const QPointer<RemoteImTransfers> self(this);
    co_await remoteImTransferFinished(reply);
    if (!self || !reply)
        co_return remoteImTransferFailure(ImSdkCode::kNetworkUnavailable, "upload abandoned");
    reply->deleteLater();
    const int status = reply->statusCode().value_or(0);
    const Json envelope = Json::parse(reply->readAll().toStdString(), nullptr, false);
    // A refusal by the service still counts as an answer: status 403 with the body {"code": 7}
    // passes this check and yields code 7, while an HTML error page does not parse and counts as
    // unreachable.
    if (status == 0 || envelope.is_discarded() || !envelope.is_object())
        co_return remoteImTransferFailure(ImSdkCode::kNetworkUnavailable, "no answer from the chat service");
    const int code = static_cast<int>(JsonRead::lenientInt(envelope, "code", ImSdkCode::kNetworkUnavailable));
    co_return RemoteImAnswer{code, JsonRead::lenientString(envelope, "message"), JsonRead::lenientObject(envelope, "data")};
}

QCoro::Task<RemoteImAnswer> RemoteImTransfers::download(QUrl url, QString targetPath, Progress progress)
{
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        co_return remoteImTransferFailure(ImSdkCode::kMessageNotFound, "no media to download");
    network_module::WireRequest request;
    request.url = url;
    request.redirects = network_module::RedirectPolicy::manual;
    QPointer<NetworkReply> reply = m_network->send(request);
    connect(reply, &NetworkReply::downloadProgress, reply, [reply, progress](qint64 received, qint64 total) {
        // The limit itself is allowed: 104857600 bytes pass, one more aborts. The announced total
        // is tested too, so an oversized file can be stopped before all its bytes arrive.
        if (received > kMaxDownloadBytes || total > kMaxDownloadBytes)
            reply->abort();
        else if (progress && total > 0)
            progress(received, total);
    });
    const QPointer<RemoteImTransfers> self(this);
    co_await remoteImTransferFinished(reply);
    if (!self || !reply)
        co_return remoteImTransferFailure(ImSdkCode::kNetworkUnavailable, "download abandoned");
    reply->deleteLater();
    const int status = reply->statusCode().value_or(0);
    // Only 200 goes on: an empty 204 or a redirect is a failure as well, and neither writes a
    // file.
    if (reply->error() != QNetworkReply::NoError || status != 200)
        co_return remoteImTransferFailure(status == 404 ? ImSdkCode::kMessageNotFound : ImSdkCode::kNetworkUnavailable,
            "download failed");
    const QByteArray bytes = reply->readAll();
    QSaveFile file(targetPath);
    // The tests run left to right with the commit last, so a failed open or a short write leaves
    // an earlier file at the target as it was.
    if (targetPath.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        co_return remoteImTransferFailure(ImSdkCode::kFileNotFound, "target not writable");
    co_return RemoteImAnswer{0, {}, Json{{"size", bytes.size()}}};
}
