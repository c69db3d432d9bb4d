/*
 * Fetches a voice file once and keeps it under a stable base name whose extension follows from its
 * content. download() checks the URL, looks for an earlier copy, otherwise fetches to a
 * provisional ".audio" name and hands the result to adoptDownloadedVoice(), which checks and
 * renames it. playbackFetch() wraps this for callers that have only a URL and derives the base
 * name from it. The folder is the only state: a later call finds the file by trying each known
 * extension.
 */
#include "services/im/im_voice_downloader.h"

#include "models/im/im_voice_exceptions.h"
#include "services/im/chat_attachment_downloader.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/im_voice_cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString voicePath(const QString &directory, const QString &baseName, const QString &extension)
{
    return QDir(directory).filePath(baseName + QLatin1Char('.') + extension);
}

} // namespace

namespace ImVoiceDownloader {

// Has to contain every value voiceCacheExtension() can return; a voice adopted under an extension
// missing here would not be found again and would be downloaded each time.
const QStringList &cacheExtensions()
{
    static const QStringList extensions{QStringLiteral("m4a"), QStringLiteral("amr"), QStringLiteral("wav"),
        QStringLiteral("ogg"), QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("aac"),
        QStringLiteral("audio")};
    return extensions;
}

std::optional<QString> findCachedVoice(const QString &directory, const QString &baseName)
{
    for (const QString &extension : cacheExtensions()) {
        const QString path = voicePath(directory, baseName, extension);
        // An unusable copy is passed over, not deleted, and the search goes on with the next
        // extension.
        if (isUsableVoiceCache(path))
            return path;
    }
    return std::nullopt;
}

QString adoptDownloadedVoice(const QString &path, const QString &directory, const QString &baseName)
{
    if (!isUsableVoiceCache(path)) {
        QFile::remove(path);
        throw imVoiceUnavailableError();
    }
    const QString extension = voiceCacheExtension(path);
    const QString target = voicePath(directory, baseName, extension);
    // Content that matches no known format keeps "audio", so the target can be the very file just
    // downloaded; without this return the removal below would delete it.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath())
        return path;
    // QFile::rename never overwrites: an older copy under the final name goes first.
    QFile::remove(target);
    if (!QFile::rename(path, target)) {
        QFile::remove(path);
        throw ChatAttachmentErrors::storageFailed();
    }
    return target;
}

QString baseNameForUrl(const QUrl &url)
{
    // The whole encoded URL is hashed, query included, so the same voice under a changed query
    // gets a new name and is fetched again. The name has a fixed length of 9 + 64 characters,
    // whatever the URL holds.
    const QByteArray digest
        = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("im-voice-") + QString::fromLatin1(digest);
}

QCoro::Task<QString> download(ImVoiceDownload request)
{
    // Comes before the cache lookup, so a URL that is not allowed fails even when a copy exists.
    if (!isAllowedAttachmentUrl(request.url, request.allowLoopbackHttpForTests))
        throw ChatAttachmentErrors::invalidUrl();
    if (const auto cached = findCachedVoice(request.directory, request.baseName))
        co_return *cached;
    ChatAttachmentDownload attachment;
    attachment.url = request.url;
    attachment.directory = request.directory;
    attachment.fileName = request.baseName + QLatin1Char('.') + QStringLiteral("audio");
    attachment.maxBytes = request.maxBytes;
    attachment.cancelToken = request.cancelToken;
    attachment.isActive = request.isActive;
    attachment.allowLoopbackHttpForTests = request.allowLoopbackHttpForTests;
    auto fetch = downloadChatAttachmentFile(std::move(attachment));
    const QString downloaded = co_await fetch;
    // A cancellation can arrive when the file is already complete; it is removed before adoption
    // so that a cancelled request adds nothing to the cache.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        QFile::remove(downloaded);
        request.cancelToken->throwIfCancelled();
    }
    co_return adoptDownloadedVoice(downloaded, request.directory, request.baseName);
}

std::function<QCoro::Task<QString>(QUrl url, CancelTokenPtr cancelToken)> playbackFetch(
    QString directory, qint64 maxBytes)
{
    return [directory = std::move(directory), maxBytes](QUrl url, CancelTokenPtr cancelToken) {
        ImVoiceDownload request;
        // The name must be computed before the URL is moved into the request on the next line.
        request.baseName = baseNameForUrl(url);
        request.url = std::move(url);
        request.directory = directory;
        request.maxBytes = maxBytes;
        request.cancelToken = std::move(cancelToken);
        return download(std::move(request));
    };
}

} // namespace ImVoiceDownloader
