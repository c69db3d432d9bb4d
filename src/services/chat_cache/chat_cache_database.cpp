/*
 * Turns each cache operation into a job for the one worker thread and returns the coroutine that
 * ends with the job's result or rethrows its error. Arguments come by value and are moved into the
 * job, so it reads none of the caller's memory while it waits in the queue. The database file is
 * touched only inside jobs, and they run in the order of the calls.
 */
#include "services/chat_cache/chat_cache_database.h"

#include "services/chat_cache/chat_cache_store.h"
#include "services/chat_cache/chat_cache_worker.h"

#include <utility>

// The namespace is copied into m_namespace before the next initialiser moves it away; the
// declaration order of the members guarantees that sequence.
ChatCacheDatabase::ChatCacheDatabase(QString directory, QString cacheNamespace, QByteArray key)
    : m_namespace(cacheNamespace)
    , m_store(std::make_shared<ChatCacheStore>(std::move(directory), std::move(cacheNamespace), std::move(key)))
    , m_worker(std::make_unique<ChatCacheWorker>())
{
}

ChatCacheDatabase::~ChatCacheDatabase()
{
    // Blocks the calling thread until the submitted jobs have finished, so the store's connection
    // is not torn down under a running job.
    m_worker.reset();
    // Closed by close() in the normal course; otherwise the connection is closed here, after the last job.
    m_store.reset();
}

// Each job captures the store by value, so a job still queued keeps the store alive and nothing needs `this`
// once the job has been handed to the worker.

QCoro::Task<QString> ChatCacheDatabase::storedNamespace()
{
    return m_worker->run<QString>([store = m_store]() { return store->storedNamespace(); });
}

QCoro::Task<void> ChatCacheDatabase::put(QList<ImMessage> messages)
{
    return m_worker->run<void>([store = m_store, messages = std::move(messages)]() { store->put(messages); });
}

QCoro::Task<QList<ImMessage>> ChatCacheDatabase::read(
    ImConversationKey key, std::optional<ImMessage> before, qint64 limit)
{
    // `limit` is passed on as given; the store brings it into 1 to 200.
    return m_worker->run<QList<ImMessage>>([store = m_store, key = std::move(key), before = std::move(before),
                                               limit]() { return store->read(key, before, limit); });
}

QCoro::Task<QList<ImGroupReadReceipt>> ChatCacheDatabase::receipts(ImConversationKey key)
{
    return m_worker->run<QList<ImGroupReadReceipt>>(
        [store = m_store, key = std::move(key)]() { return store->receipts(key); });
}

QCoro::Task<void> ChatCacheDatabase::groupReceipt(ImGroupReadReceipt receipt)
{
    return m_worker->run<void>([store = m_store, receipt = std::move(receipt)]() { store->groupReceipt(receipt); });
}

QCoro::Task<void> ChatCacheDatabase::peerRead(QString peerImUserId, Instant time)
{
    return m_worker->run<void>(
        [store = m_store, peer = std::move(peerImUserId), time]() { store->peerRead(peer, time); });
}

QCoro::Task<void> ChatCacheDatabase::recall(QString messageId, std::optional<ImConversationKey> key)
{
    return m_worker->run<void>(
        [store = m_store, id = std::move(messageId), key = std::move(key)]() { store->recall(id, key); });
}

QCoro::Task<void> ChatCacheDatabase::hideMessage(ImConversationKey key, QString messageId)
{
    return m_worker->run<void>(
        [store = m_store, key = std::move(key), id = std::move(messageId)]() { store->hideMessage(key, id); });
}

QCoro::Task<void> ChatCacheDatabase::clear(ImConversationKey key, Instant time)
{
    return m_worker->run<void>([store = m_store, key = std::move(key), time]() { store->clear(key, time); });
}

QCoro::Task<void> ChatCacheDatabase::clearBefore(ImConversationKey key, Instant time)
{
    return m_worker->run<void>([store = m_store, key = std::move(key), time]() { store->clearBefore(key, time); });
}

// Queued behind the operations already submitted, which therefore still find the file open. An
// operation submitted afterwards goes through the store's prepare() again and reopens the file.
QCoro::Task<void> ChatCacheDatabase::close()
{
    return m_worker->run<void>([store = m_store]() { store->close(); });
}
