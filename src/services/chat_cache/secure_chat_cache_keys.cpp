/*
 * Names the cache's entries and passes reads, writes and removals straight to the secure store,
 * keeping no copy. The pending cleanup set is the one entry with its own format here. It is loaded
 * and saved whole, so a caller that changes it must read, modify and save with no other change in
 * between, or one of the changes is lost.
 */
#include "services/chat_cache/secure_chat_cache_keys.h"

#include "platform/storage/secure_store.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <utility>

SecureChatCacheKeys::SecureChatCacheKeys(SecureStore &store)
    : m_store(&store)
{
}

QString SecureChatCacheKeys::bindingKey(const QString &scope)
{
    return QStringLiteral("chat_read_binding_") + scope;
}

QString SecureChatCacheKeys::databaseKey(const QString &binding)
{
    return QStringLiteral("chat_read_key_") + binding;
}

QString SecureChatCacheKeys::disabledKey(const QString &binding)
{
    return QStringLiteral("chat_read_disabled_") + binding;
}

QCoro::Task<std::optional<QString>> SecureChatCacheKeys::read(QString key)
{
    return m_store->read(std::move(key));
}

QCoro::Task<void> SecureChatCacheKeys::write(QString key, QString value)
{
    return m_store->write(std::move(key), std::move(value));
}

QCoro::Task<void> SecureChatCacheKeys::remove(QString key)
{
    return m_store->remove(std::move(key));
}

QCoro::Task<QStringList> SecureChatCacheKeys::pendingCleanup()
{
    const std::optional<QString> text = co_await m_store->read(kPendingCleanupKey);
    if (!text)
        co_return QStringList();
    Json array;
    try {
        array = JsonRead::parse(text->toUtf8());
    } catch (const std::exception &) {
        // Parser errors become the same Format failure as a wrong JSON shape, so callers have one
        // case to handle.
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Invalid chat cache cleanup set"));
    }
    if (!array.is_array())
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Invalid chat cache cleanup set"));
    QStringList bindings;
    for (const Json &item : array) {
        if (!item.is_string())
            throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Invalid chat cache cleanup set"));
        const QString binding = JsonRead::fromStd(item.get<std::string>());
        // Repeats are dropped and the first position kept: ["a","b","a"] loads as a, b.
        if (!bindings.contains(binding))
            bindings.append(binding);
    }
    co_return bindings;
}

QCoro::Task<void> SecureChatCacheKeys::savePendingCleanup(QStringList bindings)
{
    // Removing the entry gives an emptied set the same stored form as one never written;
    // pendingCleanup reads both as empty.
    if (bindings.isEmpty()) {
        co_await m_store->remove(kPendingCleanupKey);
        co_return;
    }
    Json array = Json::array();
    for (const QString &binding : bindings)
        array.push_back(JsonRead::toStd(binding));
    co_await m_store->write(kPendingCleanupKey, JsonRead::dumpCompact(array));
}
