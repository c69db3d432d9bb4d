/*
 * Maps a user id to a folder of its own below the cache root. userDirectory() checks the id, asks
 * folderOf() for the path and makes the folders, throwing when either step fails.
 */
#include "services/im/chat_attachment_cache.h"
#include "platform/storage/app_paths.h"

#include "platform/storage/owner_only_files.h"
#include "services/im/chat_attachment_errors.h"
#include "utils/text.h"

#include <QCryptographicHash>

namespace {

void makePrivateDirectory(const QString &path)
{
    if (!OwnerOnlyFiles::makeFolder(path))
        throw ChatAttachmentErrors::storageFailed();
}

} // namespace

ChatAttachmentCache::ChatAttachmentCache(QString root)
    : m_root(std::move(root))
{
}

QString ChatAttachmentCache::defaultRoot()
{
    return AppPaths::cacheDir() + QStringLiteral("/chat_attachments");
}

QString ChatAttachmentCache::userDirectory(const QString &userId) const
{
    const QString id = Text::trim(userId);
    if (id.isEmpty() || m_root.isEmpty())
        throw ClientError(ClientError::Domain::Media, ClientError::Kind::State,
            QStringLiteral("No user for the chat attachment cache"), false);
    const QString directory = folderOf(id);
    // The root comes first because the user's folder lies inside it.
    makePrivateDirectory(m_root);
    makePrivateDirectory(directory);
    return directory;
}

QString ChatAttachmentCache::folderOf(const QString &userId) const
{
    // The first 32 hex digits, half of the SHA-256 digest, form the name, so it holds only 0-9 and
    // a-f whatever the id contains. Trimming here as well gives a raw id the same folder as
    // userDirectory().
    const QByteArray digest
        = QCryptographicHash::hash(Text::trim(userId).toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return m_root + QLatin1Char('/') + QString::fromLatin1(digest);
}
