#include "services/im/chat_outgoing_copies.h"
#include "platform/storage/app_paths.h"

#include "services/im/chat_attachment_cache.h"
#include "utils/text.h"

#include <QDir>
#include <QSet>

#include <utility>

ChatOutgoingCopies::ChatOutgoingCopies(QString root)
    : m_root(std::move(root))
{
}

QString ChatOutgoingCopies::defaultRoot()
{
    return AppPaths::cacheDir() + QStringLiteral("/chat_outgoing");
}

QString ChatOutgoingCopies::folderOf(const QString &userId) const
{
    // The name the attachment cache gives the user, so an id never reaches outside the root.
    return ChatAttachmentCache(m_root).folderOf(userId);
}

QString ChatOutgoingCopies::userDirectory(const QString &userId) const
{
    // Folders this process has already swept; their copies belong to drafts of this run.
    static QSet<QString> swept;
    const QString folder = folderOf(userId);
    if (!Text::trim(userId).isEmpty() && !swept.contains(folder)) {
        QDir(folder).removeRecursively();
        swept.insert(folder);
    }
    return ChatAttachmentCache(m_root).userDirectory(userId);
}

bool ChatOutgoingCopies::clearUser(const QString &userId) const
{
    if (Text::trim(userId).isEmpty() || m_root.isEmpty())
        return true;
    const QString folder = folderOf(userId);
    return QDir(folder).removeRecursively() || !QDir(folder).exists();
}
