/*
 * Fetches one attachment over the network into a file. downloadChatAttachmentFile() checks the
 * request, opens a uniquely named pending file, sends the request and suspends until the reply
 * finishes, while signal handlers write chunks and may stop the transfer. The handlers share one
 * ChatDownloadState: the first stop reason is kept and the reply aborted, and the code after the
 * await turns that reason into an exception. The pending file gets its final name only once these
 * checks have passed.
 */
#include "services/im/chat_attachment_downloader.h"

#include "async/cancelled_error.h"
#include "platform/http/http_error.h"
#include "platform/http/network_access.h"
#include "platform/http/network_error_classifier.h"
#include "platform/http/trusted_certificates.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_names.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <QUuid>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

constexpr int kChatAttachmentActivePollMs = 100;

// Why this side ended the download; none leaves the reply's own status and error to decide.
enum class ChatDownloadStop { none, inactive, tooLarge, cancelled, connectTimeout, totalTimeout, writeFailed };

struct ChatDownloadState {
    ChatDownloadStop stop = ChatDownloadStop::none;
    QString cancelReason;
    qint64 received = 0;
    bool headersArrived = false;
};

// These options describe the request inside HttpError; what goes over the wire is set up
// separately in downloadChatAttachmentFile().
RequestOptions chatDownloadRequestOptions(const QUrl &url)
{
    RequestOptions options;
    options.path = url.toString();
    options.responseType = ResponseType::bytes;
    return options;
}

[[noreturn]] void throwChatDownloadFailure(
    const ChatDownloadState &state, NetworkReply &reply, const RequestOptions &options)
{
    // The recorded reason is looked at before the reply, because an abort leaves an error on the
    // reply too and would hide the cause.
    switch (state.stop) {
    case ChatDownloadStop::inactive:
        throw ChatAttachmentErrors::saveCancelled();
    case ChatDownloadStop::tooLarge:
        throw ChatAttachmentErrors::tooLarge();
    case ChatDownloadStop::cancelled:
        throw CancelledError(state.cancelReason);
    case ChatDownloadStop::writeFailed:
        throw ChatAttachmentErrors::storageFailed();
    case ChatDownloadStop::connectTimeout:
        throw HttpError(HttpErrorKind::connectionTimeout, options, QStringLiteral("Attachment connect timed out"));
    case ChatDownloadStop::totalTimeout:
        throw HttpError(HttpErrorKind::receiveTimeout, options, QStringLiteral("Attachment download timed out"));
    case ChatDownloadStop::none:
        break;
    }
    // A 404 ends as badResponse with its number in the text. With no status at all, or a 2xx body
    // that broke off, the network error is classified instead.
    const int status = reply.statusCode().value_or(0);
    if (status != 0 && (status < 200 || status > 299))
        throw HttpError(HttpErrorKind::badResponse, options,
            QStringLiteral("Attachment download answered status %1").arg(status));
    const HttpErrorKind kind = NetworkErrorClassifier::classify(reply.error(), state.headersArrived);
    throw HttpError(kind, options, QStringLiteral("Attachment download failed"), std::nullopt, reply.errorString());
}

} // namespace

bool isAllowedAttachmentUrl(const QUrl &url, bool allowLoopbackHttpForTests, bool allowPlainHttp)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || (allowPlainHttp && scheme == QLatin1String("http")))
        return true;
    return allowLoopbackHttpForTests && scheme == QLatin1String("http")
        && NetworkAccess::isLocalHost(url.host());
}

QCoro::Task<QString> downloadChatAttachmentFile(ChatAttachmentDownload request)
{
    // These checks run before the pending file is created, so a refusal here leaves nothing to
    // remove.
    if (!isAllowedAttachmentUrl(request.url, request.allowLoopbackHttpForTests, request.allowPlainHttp))
        throw ChatAttachmentErrors::invalidUrl();
    if (request.isActive && !request.isActive())
        throw ChatAttachmentErrors::saveCancelled();
    if (request.cancelToken)
        request.cancelToken->throwIfCancelled();
    if (request.maxBytes <= 0 || request.directory.isEmpty())
        throw ChatAttachmentErrors::storageFailed();

    // attachmentFileName() replaces slashes and backslashes, so the path stays directly inside the
    // folder.
    const QString finalPath =
        request.directory + QLatin1Char('/') + ChatAttachmentNames::attachmentFileName(request.fileName);
    // The pending file sits in the target folder, so the last step is a rename within one folder,
    // not a copy. The UUID keeps simultaneous downloads of the same name apart.
    const QString pendingPath = request.directory + QStringLiteral("/.download-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".incomplete");
    auto pending = std::make_unique<QFile>(pendingPath);
    // NewOnly: a file that somehow exists under the fresh name is never reused.
    if (!pending->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ChatAttachmentErrors::storageFailed();
    pending->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    const RequestOptions options = chatDownloadRequestOptions(request.url);
    TrustedCertificates::installBuiltIn();
    auto manager = std::make_unique<NetworkAccess>();
    network_module::WireRequest networkRequest;
    networkRequest.url = request.url;
    networkRequest.redirects = network_module::RedirectPolicy::noLessSafe;
    networkRequest.transferTimeoutMs = static_cast<int>(request.receiveTimeout.count());
    NetworkReply *reply = manager->send(networkRequest);
    // This frame may end inside one of the reply's own signals (an abort from readyRead resumes it), and the
    // reply goes on emitting after that: deleting it here would pull it away from under its emission. It
    // is cut off from every handler of this frame and deleted, with its manager, on a later turn.
    const auto releaseReply = qScopeGuard([&manager, reply, token = request.cancelToken] {
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        if (token)
            QObject::disconnect(token.get(), nullptr, reply, nullptr);
        manager.release()->deleteLater();
    });

    auto state = std::make_shared<ChatDownloadState>();
    QFile *file = pending.get();
    // The reason is stored before abort(), which can finish the reply and resume the waiting frame
    // at once; that frame reads the reason. Later stops do not replace it, so a size overrun
    // followed by a time-out still reports tooLarge.
    const auto stopWith = [state, reply](ChatDownloadStop stop) {
        if (state->stop == ChatDownloadStop::none)
            state->stop = stop;
        reply->abort();
    };

    // Runs until the response headers arrive, so it covers the wait for the server's answer as
    // well as connecting.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [stopWith] { stopWith(ChatDownloadStop::connectTimeout); });
    connectTimer.start(request.connectTimeout);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    QObject::connect(&totalTimer, &QTimer::timeout, reply, [stopWith] { stopWith(ChatDownloadStop::totalTimeout); });
    totalTimer.start(request.totalTimeout);
    QTimer activeTimer;
    // Polling notices an inactive caller even while no bytes arrive; consumeChunk() asks again for
    // each chunk.
    if (request.isActive) {
        QObject::connect(&activeTimer, &QTimer::timeout, reply, [stopWith, isActive = request.isActive] {
            if (!isActive())
                stopWith(ChatDownloadStop::inactive);
        });
        activeTimer.start(kChatAttachmentActivePollMs);
    }
    if (request.cancelToken) {
        QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, reply,
            [stopWith, state](const QString &reason) {
                state->cancelReason = reason;
                stopWith(ChatDownloadStop::cancelled);
            });
    }
    // connectTimer is captured by reference and lives in this frame; the scope guard above
    // disconnects this handler when the frame ends.
    QObject::connect(reply, &NetworkReply::metaDataChanged, reply, [state, &connectTimer] {
        state->headersArrived = true;
        connectTimer.stop();
    });
    // Serves as the readyRead handler and is called once more after the reply finished.
    const auto consumeChunk = [state, reply, file, stopWith, isActive = request.isActive,
                                  maxBytes = request.maxBytes] {
            if (state->stop != ChatDownloadStop::none)
                return;
            const int status = reply->statusCode().value_or(0);
            if (status < 200 || status > 299)
                return; // an error body is never kept
            const QByteArray chunk = reply->readAll();
            if (isActive && !isActive())
                return stopWith(ChatDownloadStop::inactive);
            // Checked before writing: with a limit of 1000 and 900 received, a chunk of 100
            // passes, while one of 101 stops the download and none of it is written.
            if (state->received + chunk.size() > maxBytes)
                return stopWith(ChatDownloadStop::tooLarge);
            // A short write, as on a full disk, counts as a failure.
            if (file->write(chunk) != chunk.size())
                return stopWith(ChatDownloadStop::writeFailed);
            state->received += chunk.size();
        };
    QObject::connect(reply, &NetworkReply::readyRead, reply, consumeChunk);

    // A reply that must finish (abort included) resumes this frame; the manager and timers live in it.
    if (!reply->isFinished())
        co_await qCoro(reply, &NetworkReply::finished);
    // This call can still set a stop reason such as tooLarge or writeFailed, so it has to come
    // before the check of state->stop below.
    if (reply->error() == QNetworkReply::NoError)
        consumeChunk(); // bytes still buffered when the reply finished
    connectTimer.stop();
    totalTimer.stop();
    activeTimer.stop();

    // Closes before removing, because some systems refuse to delete an open file.
    const auto discardUnfinished = [&pending, &pendingPath] {
        pending->close();
        QFile::remove(pendingPath);
    };
    if (state->stop != ChatDownloadStop::none || reply->error() != QNetworkReply::NoError) {
        discardUnfinished();
        throwChatDownloadFailure(*state, *reply, options);
    }
    // Also catches a reply without an error whose status was not 2xx, since consumeChunk() keeps
    // nothing of its body.
    if (state->received == 0) {
        discardUnfinished();
        throw ChatAttachmentErrors::emptyAttachment();
    }
    // QFile buffers writes, so a write that looked complete can still fail here; flushing before
    // the rename keeps such a file from getting the final name.
    if (!pending->flush()) {
        discardUnfinished();
        throw ChatAttachmentErrors::storageFailed();
    }
    pending->close();
    // QFile::rename does not overwrite; the folder is the user's own, so an older copy is replaced.
    if (QFile::exists(finalPath))
        QFile::remove(finalPath);
    // The pending file was closed above, as Windows may refuse to rename an open one.
    if (!QFile::rename(pendingPath, finalPath)) {
        QFile::remove(pendingPath);
        throw ChatAttachmentErrors::storageFailed();
    }
    co_return finalPath;
}
