#pragma once

#include "async/serial_queue.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "models/im/im_message.h"
#include "models/im/im_session.h"
#include "services/chat_cache/secure_chat_cache_keys.h"
#include "utils/instant.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ChatCacheDatabase;
class ChatCacheFiles;
class Clock;
class SecureStore;

// The encrypted per-account copy of the chat messages and group read receipts already read from the
// messaging service, so that a conversation shows its recent history before the service answers. It decides
// whether the cache may run, which account (configure) and chat identity (bind) it belongs to, when its
// database is opened, destroyed or given up; every step that touches the secure store or the database runs on
// one ordered queue.
//
// Built with `enabled` false in this configuration: then every operation returns at once with its neutral
// answer, changed() never fires, and neither the disk nor the secure store is touched.
//
// No failure reaches a caller: a failed step makes the cache unavailable (and a failed operation also marks
// its binding disabled in the secure store, so that it stays off after a restart until the binding is
// destroyed by the next sign-in or sign-out). Callers pass the epoch they read when they were given the cache
// to put(), so that messages read under an earlier account are never written into a later one.
class ChatReadCache final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kReadTimeout { 2000 };
    static constexpr qint64 kDefaultPageSize = 100;

    // `secureStore` and `clock` must outlive the cache; a read gives up after `readTimeout` on `clock`.
    // `cacheNamespace` is CacheScope::cacheNamespace() of the build.
    ChatReadCache(bool enabled, std::shared_ptr<ChatCacheFiles> files, SecureStore &secureStore, QString cacheNamespace,
        Clock &clock, std::chrono::milliseconds readTimeout = kReadTimeout, QObject *parent = nullptr);
    ~ChatReadCache() override;

    // Re-targets the cache to the signed-in account (none when signed out). Every change of account or session
    // generation destroys the previous account's cache; the same account and generation change nothing.
    void configure(const std::optional<QString> &userId, qint64 generation);
    // Ties the account to the chat identity of a login and opens its database; does nothing for an unusable
    // session or while the cache cannot run.
    [[nodiscard]] QCoro::Task<void> bind(ImSession session);

    [[nodiscard]] QCoro::Task<void> put(QList<ImMessage> messages, qint64 expectedEpoch);
    // One page of cached messages older than `before`, oldest first; empty after 2 s at most.
    [[nodiscard]] QCoro::Task<QList<ImMessage>> read(
        ImConversationKey key, std::optional<ImMessage> before = std::nullopt, qint64 limit = kDefaultPageSize);
    // The cached receipts of the conversation's newest 200 cached messages; empty after 2 s at most.
    [[nodiscard]] QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key);
    // Applies a chat event: ended group access, recall, one-to-one and group receipts, received messages.
    [[nodiscard]] QCoro::Task<void> event(ImEvent event);
    // Hides the message for good.
    [[nodiscard]] QCoro::Task<void> deleteMessage(ImMessage message);
    // Empties the conversation, refusing every message up to now from then on.
    [[nodiscard]] QCoro::Task<void> clear(ImConversationKey key);
    [[nodiscard]] QCoro::Task<void> clearBefore(ImConversationKey key, Instant time);
    // Stops the cache for good.
    [[nodiscard]] QCoro::Task<void> close();

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] qint64 epoch() const { return m_epoch; }
    [[nodiscard]] bool isAvailable() const;

Q_SIGNALS:
    // A conversation whose cached content changed.
    void changed(const ImConversationKey &key);

private:
    template<typename T> using Step = std::function<QCoro::Task<T>(ChatCacheDatabase &)>;

    [[nodiscard]] bool mayRun(qint64 epoch) const;
    void announce(const ImConversationKey &key);

    template<typename T>
    [[nodiscard]] QCoro::Task<T> runOperation(T fallback, Step<T> step, std::optional<qint64> expectedEpoch = {});
    template<typename T> [[nodiscard]] QCoro::Task<T> operationStep(qint64 epoch, T fallback, Step<T> step);
    template<typename T> [[nodiscard]] QCoro::Task<T> boundedRead(QCoro::Task<T> read);
    [[nodiscard]] QCoro::Task<void> mutate(
        Step<void> step, std::optional<ImConversationKey> announced, std::optional<qint64> expectedEpoch = {});

    [[nodiscard]] QCoro::Task<void> storageStep(std::function<QCoro::Task<void>()> body);
    [[nodiscard]] QCoro::Task<void> retargetStep(std::optional<QString> oldScope);
    [[nodiscard]] QCoro::Task<void> bindStep(qint64 epoch, QString binding);
    [[nodiscard]] QCoro::Task<bool> openDatabase(qint64 epoch);
    [[nodiscard]] QCoro::Task<void> closeDatabase();
    [[nodiscard]] QCoro::Task<void> destroyBinding(QString scope, QString binding);
    [[nodiscard]] QCoro::Task<void> retryCleanups();

    const bool m_enabled;
    std::shared_ptr<ChatCacheFiles> m_files;
    SecureChatCacheKeys m_keys;
    const QString m_namespace;
    Clock &m_clock;
    const std::chrono::milliseconds m_readTimeout;

    std::optional<QString> m_scope;
    qint64 m_generation = 0;
    std::optional<QString> m_binding;
    std::shared_ptr<ChatCacheDatabase> m_database;
    qint64 m_epoch = 0;
    bool m_closed = false;
    bool m_unavailable = false;
    SerialQueue m_queue;
};
