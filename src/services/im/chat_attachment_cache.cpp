#include "services/im/chat_attachment_cache.h"

#include "services/im/chat_attachment_errors.h"
#include "utils/text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions kChatAttachmentDirPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void makePrivateDirectory(const QString &path)
{
    if (!QDir().mkpath(path) || !QFile::setPermissions(path, kChatAttachmentDirPermissions))
        throw ChatAttachmentErrors::storageFailed();
}

} // namespace

ChatAttachmentCache::ChatAttachmentCache(QString root)
    : m_root(std::move(root))
{
}

QString ChatAttachmentCache::defaultRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/chat_attachments");
}

QString ChatAttachmentCache::userDirectory(const QString &userId) const
{
    const QString id = Text::trim(userId);
    if (id.isEmpty() || m_root.isEmpty())
        throw ClientError(ClientError::Domain::Media, ClientError::Kind::State,
            QStringLiteral("No user for the chat attachment cache"), false);
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    const QString directory = m_root + QLatin1Char('/') + QString::fromLatin1(digest);
    makePrivateDirectory(m_root);
    makePrivateDirectory(directory);
    return directory;
}
