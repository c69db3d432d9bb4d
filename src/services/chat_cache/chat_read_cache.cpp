/*
 * Runs each cache call as a step on one serial queue and ties it to the epoch in which it was
 * asked for. Reads and changes pass through runOperation, which queues operationStep; that opens
 * the database on first need and hands it to the caller's step. Account changes, bind and close go
 * through storageStep instead, which gives no answer back. configure and close raise m_epoch at
 * once, before their own step is queued, so work still waiting for the old account finds its epoch
 * stale and ends with a neutral answer. m_scope, m_binding and m_database are shared by these
 * steps and can change across a co_await, which is why they are checked again afterwards.
 */
#include "services/chat_cache/chat_read_cache.h"

#include "async/fire_and_forget.h"
#include "async/timeout_error.h"
#include "async/with_timeout.h"
#include "platform/crypto/crypto.h"
#include "platform/logging/named_log.h"
#include "services/chat_cache/cache_scope.h"
#include "services/chat_cache/chat_cache_database.h"
#include "services/chat_cache/chat_cache_files.h"
#include "utils/client_error.h"
#include "utils/clock.h"

#include <QPointer>
#include <QSet>

#include <exception>
#include <utility>
#include <variant>

namespace {

constexpr int kKeySize = 32;
// The one stored value that switches a binding off; openDatabase treats an absent entry or other
// text as not disabled.
constexpr QLatin1StringView kDisabledMark("1");

// Decoding is strict: a stray character or a wrong length throws instead of yielding a shortened
// key. A stored key is 44 Base64 characters for 32 bytes; 24 characters give 16 bytes and are
// refused.
QByteArray decodeCacheKey(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kKeySize)
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Invalid chat cache key"));
    return decoded.decoded;
}

void log(const char *line)
{
    NamedLog::chatReadCache().line(QString::fromLatin1(line));
}

// A finished task for event(), which is a plain function and must return a task even when there is
// nothing to do.
QCoro::Task<void> ignored()
{
    co_return;
}

} // namespace

ChatReadCache::ChatReadCache(bool enabled, std::shared_ptr<ChatCacheFiles> files, SecureStore &secureStore,
    QString cacheNamespace, Clock &clock, std::chrono::milliseconds readTimeout, QObject *parent)
    : QObject(parent)
    , m_enabled(enabled)
    , m_files(std::move(files))
    , m_keys(secureStore)
    , m_namespace(std::move(cacheNamespace))
    , m_clock(clock)
    , m_readTimeout(readTimeout)
{
}

ChatReadCache::~ChatReadCache() = default;

// True as soon as an account is set, even before bind: openDatabase can then find the binding
// stored by an earlier run.
bool ChatReadCache::isAvailable() const
{
    return m_enabled && m_scope && !m_closed && !m_unavailable;
}

// The test for every step that waited: work asked for in epoch 3 may not run once configure has
// moved the cache to epoch 4.
bool ChatReadCache::mayRun(qint64 epoch) const
{
    return isAvailable() && epoch == m_epoch;
}

void ChatReadCache::announce(const ImConversationKey &key)
{
    if (!m_closed)
        Q_EMIT changed(key);
}

// ---- account and chat identity ----

void ChatReadCache::configure(const std::optional<QString> &userId, qint64 generation)
{
    std::optional<QString> candidate;
    // An empty user id counts as signed out, so no scope is ever derived from it.
    if (userId && !userId->isEmpty())
        candidate = CacheScope::accountScope(m_namespace, *userId);
    if (candidate == m_scope && generation == m_generation)
        return;

    // Kept before m_scope is overwritten, because the queued step needs the old scope to find and
    // destroy what belonged to it.
    const std::optional<QString> oldScope = m_scope;
    ++m_epoch;
    if (!m_enabled)
        candidate.reset();
    m_scope = candidate;
    m_generation = generation;
    m_unavailable = false;
    // In a fresh run, the first configure for a user at generation 1 has no old scope, so it
    // destroys nothing and the cache of the previous run stays usable. A later call for the same
    // user at generation 2 has one, and destroys that cache.
    if (m_enabled && (oldScope || m_scope || m_binding))
        fireAndForget(storageStep([this, oldScope]() { return retargetStep(oldScope); }));
}

// Does not check the epoch, unlike the other steps: the old account's data must go even if
// configure has been called again in the meantime.
QCoro::Task<void> ChatReadCache::retargetStep(std::optional<QString> oldScope)
{
    // The cache may be deleted while a coroutine is suspended, so members are touched after a
    // co_await only once this pointer has been checked. The same pattern is used throughout.
    const QPointer<ChatReadCache> self(this);
    std::optional<QString> binding = m_binding;
    // No binding is in memory if neither bind nor an operation has loaded one in this run, yet
    // files may exist on disk; the stored entry leads to them.
    if (!binding && oldScope) {
        binding = co_await m_keys.read(SecureChatCacheKeys::bindingKey(*oldScope));
        if (!self)
            co_return;
    }
    // Closed before destroyBinding deletes the files, so that they are not removed under an open
    // database.
    co_await closeDatabase();
    if (!self)
        co_return;
    m_binding.reset();
    if (oldScope && binding) {
        co_await destroyBinding(*oldScope, *binding);
        if (!self)
            co_return;
    }
    co_await retryCleanups();
}

QCoro::Task<void> ChatReadCache::bind(ImSession session)
{
    if (!isAvailable() || !session.isUsable())
        co_return;
    const QString binding = CacheScope::chatBinding(*m_scope, session);
    // Taken now and not inside the step, so that a configure arriving while the step waits makes
    // it do nothing.
    const qint64 epoch = m_epoch;
    auto step = storageStep([this, epoch, binding]() { return bindStep(epoch, binding); });
    co_await std::move(step);
}

QCoro::Task<void> ChatReadCache::bindStep(qint64 epoch, QString binding)
{
    const QPointer<ChatReadCache> self(this);
    if (!mayRun(epoch))
        co_return;
    // A copy, since configure may replace or reset m_scope during the awaits below.
    const QString scope = *m_scope;
    std::optional<QString> current = m_binding;
    if (!current) {
        current = co_await m_keys.read(SecureChatCacheKeys::bindingKey(scope));
        if (!self)
            co_return;
    }
    // The account now has another chat identity. The old identity's database is destroyed first,
    // so one account never keeps two.
    if (current && *current != binding) {
        co_await closeDatabase();
        if (!self)
            co_return;
        m_binding.reset();
        co_await destroyBinding(scope, *current);
        if (!self)
            co_return;
    }
    // Without this check, an account change during the awaits above would still store a binding
    // for the account just left.
    if (epoch != m_epoch)
        co_return;
    co_await m_keys.write(SecureChatCacheKeys::bindingKey(scope), binding);
    if (!self)
        co_return;
    // If configure ran during the write, its retarget step waits behind this one and finds the
    // binding here to destroy.
    m_binding = binding;
    (void)co_await openDatabase(epoch);
}

// ---- the queue ----

QCoro::Task<void> ChatReadCache::storageStep(std::function<QCoro::Task<void>()> body)
{
    const QPointer<ChatReadCache> self(this);
    // A failure counts against the epoch in which the step was queued. configure raises the epoch
    // before it calls this, so a failed clean-up keeps the new account's cache off, while a late
    // failure from an older epoch does not.
    const qint64 queuedEpoch = m_epoch;
    bool failed = false;
    try {
        co_await m_queue.enqueue<void>(std::move(body));
    } catch (const CancelledError &) {
        co_return; // the cache went away with the step still waiting
    } catch (...) {
        failed = true;
    }
    if (!failed)
        co_return;
    if (self && m_epoch == queuedEpoch)
        m_unavailable = true;
    log("operation=storage result=unavailable");
}

// Must be called from within a queued step, so that two openings never overlap. Returns false when
// the cache may not be used, and throws when the store or the database fails, which the calling
// step turns into an unavailable cache.
QCoro::Task<bool> ChatReadCache::openDatabase(qint64 epoch)
{
    if (!mayRun(epoch))
        co_return false;
    if (m_database)
        co_return true;
    const QPointer<ChatReadCache> self(this);
    const std::shared_ptr<ChatCacheFiles> files = m_files;

    std::optional<QString> binding = m_binding;
    if (!binding) {
        binding = co_await m_keys.read(SecureChatCacheKeys::bindingKey(*m_scope));
        if (!self)
            co_return false;
    }
    if (!binding || epoch != m_epoch)
        co_return false;
    m_binding = binding;

    const QStringList pending = co_await m_keys.pendingCleanup();
    if (!self)
        co_return false;
    // Such a binding is half deleted: its key may be gone while its files remain. Opening it would
    // bring back data that was meant to be destroyed.
    if (pending.contains(*binding))
        throw ClientError::chatCache(ClientError::Kind::State, QStringLiteral("Chat cache pending cleanup"));

    const std::optional<QString> disabled = co_await m_keys.read(SecureChatCacheKeys::disabledKey(*binding));
    if (!self)
        co_return false;
    // Returns false instead of throwing, so operationStep does not write the mark a second time.
    if (disabled == kDisabledMark) {
        if (epoch == m_epoch)
            m_unavailable = true;
        co_return false;
    }

    std::optional<QString> keyText = co_await m_keys.read(SecureChatCacheKeys::databaseKey(*binding));
    if (!self)
        co_return false;
    if (!keyText) {
        // Files without their key can never be read again: start the binding afresh.
        co_await files->remove(*binding);
        if (!self)
            co_return false;
        keyText = QString::fromLatin1(Crypto::randomBytes(kKeySize).toBase64());
        // The key is stored before the database is created with it. In the other order, an
        // interruption would leave a file that nothing can decrypt.
        co_await m_keys.write(SecureChatCacheKeys::databaseKey(*binding), *keyText);
        if (!self)
            co_return false;
    }
    if (epoch != m_epoch)
        co_return false;

    const std::shared_ptr<ChatCacheDatabase> database = files->open(*binding, decodeCacheKey(*keyText));
    // C++ forbids co_await inside a catch block, so the exception is kept and the database closed
    // afterwards. The read of the stored namespace makes a failure show here, before m_database is
    // set.
    std::exception_ptr failure;
    try {
        (void)co_await database->storedNamespace();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await database->close();
        std::rethrow_exception(failure);
    }
    // Published only if the account is still the same; otherwise the database just opened is
    // closed again and nobody sees it.
    if (self && epoch == m_epoch) {
        m_database = database;
        co_return true;
    }
    co_await database->close();
    co_return false;
}

QCoro::Task<void> ChatReadCache::closeDatabase()
{
    // The member is emptied before the wait, so no other code can pick up a database that is
    // closing.
    const std::shared_ptr<ChatCacheDatabase> database = std::exchange(m_database, nullptr);
    if (database)
        co_await database->close();
}

QCoro::Task<void> ChatReadCache::destroyBinding(QString scope, QString binding)
{
    // In this order, so that an interruption leaves the binding in the pending set: it cannot be opened and
    // the next configure finishes the deletion.
    const QPointer<ChatReadCache> self(this);
    const std::shared_ptr<ChatCacheFiles> files = m_files;
    QStringList pending = co_await m_keys.pendingCleanup();
    if (!self)
        co_return;
    if (!pending.contains(binding))
        pending.append(binding);
    co_await m_keys.savePendingCleanup(pending);
    if (!self)
        co_return;
    co_await m_keys.remove(SecureChatCacheKeys::databaseKey(binding));
    if (!self)
        co_return;
    co_await m_keys.remove(SecureChatCacheKeys::disabledKey(binding));
    if (!self)
        co_return;
    co_await m_keys.remove(SecureChatCacheKeys::bindingKey(scope));
    if (!self)
        co_return;
    co_await files->remove(binding);
    if (!self)
        co_return;
    // Removes this binding alone; others whose deletion failed earlier stay listed for
    // retryCleanups.
    pending.removeAll(binding);
    co_await m_keys.savePendingCleanup(pending);
}

QCoro::Task<void> ChatReadCache::retryCleanups()
{
    const QPointer<ChatReadCache> self(this);
    const std::shared_ptr<ChatCacheFiles> files = m_files;
    const QStringList pending = co_await m_keys.pendingCleanup();
    if (!self || pending.isEmpty())
        co_return; // nothing to save: an empty set is already stored as no entry
    // One failure does not stop the rest: with A and B pending and A failing, B is deleted and A
    // alone is saved again.
    QStringList remaining;
    for (const QString &binding : pending) {
        bool removed = false;
        try {
            co_await m_keys.remove(SecureChatCacheKeys::databaseKey(binding));
            if (!self)
                co_return;
            // The destruction may have stopped before it removed the mark; left behind, it would switch the same
            // chat identity off at its next sign-in.
            co_await m_keys.remove(SecureChatCacheKeys::disabledKey(binding));
            if (!self)
                co_return;
            co_await files->remove(binding);
            removed = true;
        } catch (...) {
            // Stays in the set for the next attempt.
        }
        if (!self)
            co_return;
        if (!removed)
            remaining.append(binding);
    }
    co_await m_keys.savePendingCleanup(remaining);
}

// ---- operations ----

template<typename T>
QCoro::Task<T> ChatReadCache::runOperation(T fallback, Step<T> step, std::optional<qint64> expectedEpoch)
{
    // The epoch is fixed when the call is made, not when its turn comes. put passes an older one
    // explicitly, so messages fetched before an account change are refused here.
    const qint64 epoch = expectedEpoch.value_or(m_epoch);
    if (!mayRun(epoch))
        co_return fallback;
    auto queued = m_queue.enqueue<T>(
        [this, epoch, fallback, step = std::move(step)]() { return operationStep<T>(epoch, fallback, step); });
    try {
        co_return co_await std::move(queued);
    } catch (...) {
        co_return fallback; // the cache went away with the step still waiting
    }
}

template<typename T> QCoro::Task<T> ChatReadCache::operationStep(qint64 epoch, T fallback, Step<T> step)
{
    const QPointer<ChatReadCache> self(this);
    // Checked again because the step may have waited in the queue through a configure, a close or
    // a failure.
    if (!mayRun(epoch))
        co_return fallback;
    bool failed = false;
    try {
        const bool open = co_await openDatabase(epoch);
        if (!self || !open)
            co_return fallback;
        // Holds the database for the whole step, which gets it by reference, even if m_database is
        // emptied meanwhile.
        const std::shared_ptr<ChatCacheDatabase> database = m_database;
        T result = co_await step(*database);
        // The step has run, but its result belongs to the former account and must not reach a
        // caller under the new one.
        if (!self || epoch != m_epoch)
            co_return fallback;
        co_return result;
    } catch (...) {
        failed = true;
    }
    // A failure after an account change is dropped, so an old account's error cannot disable the
    // new account's binding.
    if (failed && self && epoch == m_epoch) {
        m_unavailable = true;
        // Persisted, so that a binding with a damaged file stays off in later runs too.
        if (const std::optional<QString> binding = m_binding) {
            try {
                co_await m_keys.write(SecureChatCacheKeys::disabledKey(*binding), kDisabledMark);
            } catch (...) {
                // Off for this run all the same.
            }
        }
        log("operation=cache result=disabled");
    }
    co_return fallback;
}

// The limit covers the wait in the queue as well as the read itself, so a read behind a slow step
// can time out too. A timeout writes no disabled mark: the next account change or restart tries
// the cache again.
template<typename T> QCoro::Task<T> ChatReadCache::boundedRead(QCoro::Task<T> read)
{
    const QPointer<ChatReadCache> self(this);
    const qint64 epoch = m_epoch;
    try {
        co_return co_await withTimeout(std::move(read), m_clock, m_readTimeout, QStringLiteral("chat cache read"));
    } catch (const TimeoutError &) {
        // The queued step still runs to its end; this epoch gives up on the cache.
        if (self && m_epoch == epoch)
            m_unavailable = true;
        log("operation=read result=timeout");
    } catch (...) {
    }
    co_return T {};
}

QCoro::Task<void> ChatReadCache::mutate(
    Step<void> step, std::optional<ImConversationKey> announced, std::optional<qint64> expectedEpoch)
{
    const QPointer<ChatReadCache> self(this);
    // Wraps the step to answer true, so that the fallback false tells a step that was skipped or
    // failed from one that ran. Listeners are told only of the latter.
    auto operation = runOperation<bool>(
        false,
        [step = std::move(step)](ChatCacheDatabase &database) -> QCoro::Task<bool> {
            co_await step(database);
            co_return true;
        },
        expectedEpoch);
    const bool done = co_await std::move(operation);
    if (self && done && announced)
        announce(*announced);
}

QCoro::Task<void> ChatReadCache::put(QList<ImMessage> messages, qint64 expectedEpoch)
{
    const QPointer<ChatReadCache> self(this);
    auto operation = runOperation<bool>(
        false,
        [messages](ChatCacheDatabase &database) -> QCoro::Task<bool> {
            co_await database.put(messages);
            co_return true;
        },
        expectedEpoch);
    const bool done = co_await std::move(operation);
    if (!self || !done || m_epoch != expectedEpoch)
        co_return;
    // Every conversation of the list, stored or refused: a refusal (a barrier, a tombstone) is news too.
    QSet<QString> announced;
    for (const ImMessage &message : messages) {
        if (!announced.contains(message.conversationKey.value())) {
            announced.insert(message.conversationKey.value());
            announce(message.conversationKey);
        }
    }
}

QCoro::Task<QList<ImMessage>> ChatReadCache::read(ImConversationKey key, std::optional<ImMessage> before, qint64 limit)
{
    auto page = boundedRead(runOperation<QList<ImMessage>>(
        {}, [key, before, limit](ChatCacheDatabase &database) { return database.read(key, before, limit); }));
    co_return co_await std::move(page);
}

QCoro::Task<QList<ImGroupReadReceipt>> ChatReadCache::receipts(ImConversationKey key)
{
    auto receipts = boundedRead(runOperation<QList<ImGroupReadReceipt>>(
        {}, [key](ChatCacheDatabase &database) { return database.receipts(key); }));
    co_return co_await std::move(receipts);
}

QCoro::Task<void> ChatReadCache::event(ImEvent event)
{
    // Not a coroutine: each branch hands its step on, so no lambda becomes a temporary of a co_await (which
    // GCC 12 destroys twice).
    if (const auto *ended = std::get_if<ImGroupAccessEnded>(&event)) {
        const ImConversationKey key = ImConversationKey::group(ended->groupId);
        // The time of the event, not of the queued step, so messages that arrive while the step
        // waits are not cut off by it.
        const Instant now = m_clock.now();
        return mutate([key, now](ChatCacheDatabase &database) { return database.clear(key, now); }, key);
    }
    if (const auto *recalled = std::get_if<ImMessageRecalled>(&event)) {
        const QString id = recalled->messageId;
        // May be empty; the recall then goes by message id alone and no change is announced.
        const std::optional<ImConversationKey> key = recalled->conversationKey;
        return mutate([id, key](ChatCacheDatabase &database) { return database.recall(id, key); }, key);
    }
    if (const auto *c2cReceipt = std::get_if<ImC2cReadReceipt>(&event)) {
        const QString peer = c2cReceipt->peerImUserId;
        const Instant readAt = c2cReceipt->readAt;
        return mutate([peer, readAt](ChatCacheDatabase &database) { return database.peerRead(peer, readAt); },
            ImConversationKey::c2c(peer));
    }
    if (const auto *groupReceipt = std::get_if<ImGroupReadReceipt>(&event)) {
        // Copied, because the event is gone once this function returns, while the step may run
        // much later.
        const ImGroupReadReceipt receipt = *groupReceipt;
        return mutate([receipt](ChatCacheDatabase &database) { return database.groupReceipt(receipt); },
            ImConversationKey::group(receipt.groupId));
    }
    if (const auto *received = std::get_if<ImMessageReceived>(&event)) {
        const ImMessage message = received->message;
        return mutate(
            [message](ChatCacheDatabase &database) { return database.put({ message }); }, message.conversationKey);
    }
    return ignored();
}

QCoro::Task<void> ChatReadCache::deleteMessage(ImMessage message)
{
    const ImConversationKey key = message.conversationKey;
    const QString id = message.id;
    return mutate([key, id](ChatCacheDatabase &database) { return database.hideMessage(key, id); }, key);
}

QCoro::Task<void> ChatReadCache::clear(ImConversationKey key)
{
    const Instant now = m_clock.now();
    return mutate([key, now](ChatCacheDatabase &database) { return database.clear(key, now); }, key);
}

QCoro::Task<void> ChatReadCache::clearBefore(ImConversationKey key, Instant time)
{
    return mutate([key, time](ChatCacheDatabase &database) { return database.clearBefore(key, time); }, key);
}

QCoro::Task<void> ChatReadCache::close()
{
    if (m_closed)
        co_return;
    // Set first, so that new calls are turned away and no signal is emitted while the database
    // closes. Keys and files stay in place for the next run. A second call returns at once,
    // without waiting for the first.
    m_closed = true;
    ++m_epoch;
    if (!m_enabled)
        co_return;
    auto step = storageStep([this]() { return closeDatabase(); });
    co_await std::move(step);
}
