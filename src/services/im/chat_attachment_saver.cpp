/*
 * Fetches an attachment if it has no local copy, names it, asks the user for a place and copies it
 * there. Permission is asked three times, since it may change during each wait: before the
 * download, after it, and after the place is chosen. A refusal or a cancel gives false, while
 * failures leave as exceptions. The download limit comes from the request and the context
 * together.
 */
#include "services/im/chat_attachment_saver.h"

#include "services/im/chat_attachment_downloader.h"
#include "services/im/chat_attachment_errors.h"
#include "services/im/chat_attachment_names.h"
#include "services/im/chat_attachment_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

namespace {

// Removes the download when the save ends, however it ends.
struct ChatSaveDownloadCleanup {
    // Stays empty for a local source, so the user's own file is not removed.
    QString path;
    ~ChatSaveDownloadCleanup()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

// The callback is taken by value because a coroutine lambda uses the captures of its function
// object, which must outlive the wait. A missing callback counts as permission.
QCoro::Task<bool> chatSaveMayWrite(std::function<QCoro::Task<bool>()> canWrite)
{
    if (!canWrite)
        co_return true;
    auto asking = canWrite();
    co_return co_await std::move(asking);
}

QByteArray chatSaveHeadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ChatAttachmentErrors::storageFailed();
    // Sixteen bytes cover the longest signature to tell apart, WebP's twelve; a shorter file just
    // gives fewer.
    return file.read(16);
}

} // namespace

QCoro::Task<bool> saveChatAttachment(ChatAttachmentSaveRequest request, ChatAttachmentSaveContext context)
{
    auto firstCheck = chatSaveMayWrite(request.canWrite);
    if (!co_await std::move(firstCheck))
        co_return false;

    const qint64 configuredLimit = request.isImage ? context.imageMaxBytes : context.fileMaxBytes;
    // The smaller limit wins: a request for 5 MB under a configured 10 MB downloads at most 5 MB.
    const qint64 limit = request.maxBytes ? std::min(*request.maxBytes, configuredLimit) : configuredLimit;
    ChatSaveDownloadCleanup download;
    QString sourcePath = request.localPath;
    if (sourcePath.isEmpty()) {
        ChatAttachmentDownload fetch;
        fetch.url = request.url;
        fetch.directory = context.cacheDirectory;
        // A name of its own, so two saves of files with the same name never share a download.
        fetch.fileName = QStringLiteral("save-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        fetch.maxBytes = limit;
        fetch.cancelToken = request.cancelToken;
        fetch.isActive = request.isActive;
        fetch.allowLoopbackHttpForTests = request.allowLoopbackHttpForTests;
        fetch.allowPlainHttp = request.allowPlainHttp;
        auto fetching = downloadChatAttachmentFile(std::move(fetch));
        sourcePath = co_await std::move(fetching);
        download.path = sourcePath;
    } else if (!QFileInfo(sourcePath).isFile()) {
        throw ChatAttachmentErrors::emptyAttachment();
    }

    auto secondCheck = chatSaveMayWrite(request.canWrite);
    if (!co_await std::move(secondCheck))
        co_return false;
    const qint64 size = QFileInfo(sourcePath).size();
    // A file that vanished during the wait also has size 0 and ends here.
    if (size <= 0)
        throw ChatAttachmentErrors::emptyAttachment();
    if (request.maxBytes && size > *request.maxBytes)
        throw ChatAttachmentErrors::tooLarge();

    // An image is recognised from its content before the user is asked, so an unsupported format
    // fails without a dialog.
    const QString suggested = request.isImage
        ? ChatAttachmentNames::chatImageFileName(chatSaveHeadBytes(sourcePath), request.fileName)
        : ChatAttachmentNames::attachmentFileName(request.fileName);
    if (!context.chooseLocation)
        co_return false;
    auto choosing = context.chooseLocation(suggested);
    const std::optional<QString> target = co_await std::move(choosing);
    if (!target || target->isEmpty())
        co_return false;
    auto lastCheck = chatSaveMayWrite(request.canWrite);
    if (!co_await std::move(lastCheck))
        co_return false;
    if (!ChatAttachmentWriter::copyFile(sourcePath, *target))
        throw ChatAttachmentErrors::storageFailed();
    co_return true;
}
