#include "services/chat_cache/chat_cache_files.h"
#include "platform/storage/app_paths.h"

#include "services/chat_cache/chat_cache_database.h"
#include "utils/client_error.h"
#include "utils/regex.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>


void ChatCacheFiles::checkBinding(const QString &binding)
{
    static const QRegularExpression pattern = Regex::anchored(QStringLiteral("[a-f0-9]{64}"));
    if (!Regex::fullMatch(pattern, binding))
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Invalid chat cache namespace"));
}

NativeChatCacheFiles::NativeChatCacheFiles(QString cacheDirectory)
    : m_root(QDir(cacheDirectory).filePath(QStringLiteral("chat_read_v1")))
{
}

QString NativeChatCacheFiles::directoryOf(const QString &binding) const
{
    checkBinding(binding);
    return QDir(m_root).filePath(binding);
}

std::shared_ptr<ChatCacheDatabase> NativeChatCacheFiles::open(const QString &binding, const QByteArray &key)
{
    return std::make_shared<ChatCacheDatabase>(directoryOf(binding), binding, key);
}

QCoro::Task<void> NativeChatCacheFiles::remove(QString binding)
{
    const QString directory = directoryOf(binding);
    // Off the UI thread: a large cache takes a while to remove. The future is made before it is awaited: GCC 12
    // destroys a lambda twice when it is a temporary of a co_await expression and captures anything with a
    // destructor.
    const QFuture<bool> removal = QtConcurrent::run([directory]() {
        QDir dir(directory);
        return !dir.exists() || dir.removeRecursively();
    });
    const bool removed = co_await removal;
    if (!removed)
        throw ClientError::chatCache(
            ClientError::Kind::Storage, QStringLiteral("Chat cache files could not be deleted"));
}

std::unique_ptr<ChatCacheFiles> createChatCacheFiles()
{
    return std::make_unique<NativeChatCacheFiles>(AppPaths::cacheDir());
}
