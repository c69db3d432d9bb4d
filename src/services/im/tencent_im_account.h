#pragma once

#include "models/im/im_client_exception.h"
#include "models/im/im_connection_state.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "models/im/im_message.h"
#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_types.h"
#include "providers/broadcast.h"
#include "services/im/im_provider_message_handle_cache.h"
#include "utils/instant.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ChatReadCache;
class Clock;
class GroupCaptureTrustStore;
class ImSdk;
class TencentImModelMapper;

// The chat account that every operation of the chat client runs for: the SDK, the logged-in chat user and the
// operation epoch, the guards that refuse a late answer of a logged-out, reset or switched account, the SDK message
// handles behind the messages already answered, the read cache of the current identity, and the published events
// and connection states. Nothing is published once the client is disposed.
class TencentImAccount final : public QObject {
    Q_OBJECT

public:
    using HandleCache = ImProviderMessageHandleCache<ImSdkMessage>;

    // `sdk` and `clock` must outlive the account; the trust store goes to the mapper and may be null.
    TencentImAccount(ImSdk &sdk, std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock);
    ~TencentImAccount() override;

    [[nodiscard]] ImSdk &sdk() const { return m_sdk; }
    [[nodiscard]] Clock &clock() const { return m_clock; }
    [[nodiscard]] TencentImModelMapper &mapper() const { return *m_mapper; }
    [[nodiscard]] HandleCache &handles() { return m_handles; }
    [[nodiscard]] Broadcast<ImEvent> &events() { return m_events; }
    [[nodiscard]] Broadcast<ImConnectionState> &states() { return m_states; }

    void attachReadCache(std::shared_ptr<ChatReadCache> cache) { m_readCache = std::move(cache); }
    // The read cache's epoch now, to be accepted by the next login; none without a cache.
    [[nodiscard]] std::optional<qint64> readCacheEpoch() const;
    // The read cache, only while its epoch is the one accepted at the last login.
    [[nodiscard]] std::shared_ptr<ChatReadCache> identityReadCache() const;

    // Who is logged in.
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    void markDisposed() { m_disposed = true; }
    [[nodiscard]] bool sdkInitialized() const { return m_sdkInitialized; }
    void setSdkInitialized(bool initialized) { m_sdkInitialized = initialized; }
    [[nodiscard]] const std::optional<QString> &loggedInUserId() const { return m_loggedInUserId; }
    void setLoggedInUser(std::optional<QString> imUserId) { m_loggedInUserId = std::move(imUserId); }
    // The login is accepted: the user, and the read cache's epoch read when it started.
    void acceptLogin(const QString &imUserId, std::optional<qint64> readCacheEpoch);
    // The logged-in chat user id; call after ensureInitialized.
    [[nodiscard]] QString chatUserId() const { return m_loggedInUserId.value_or(QString()); }
    [[nodiscard]] qint64 operationEpoch() const { return m_operationEpoch; }
    // A logout or reset: every operation started before it is refused after its next wait.
    void advanceOperationEpoch() { ++m_operationEpoch; }

    // Guards (each throws ImClientException).
    void ensureNotDisposed() const;
    void ensureInitialized() const;
    void ensureSameAccount(const QString &expectedImUserId, std::optional<qint64> epoch = std::nullopt) const;
    // The same after a wait, when the client itself may be gone: a destroyed client fails like a switched account.
    static void ensureSameAccount(const QPointer<TencentImAccount> &alive, const QString &expectedImUserId,
        std::optional<qint64> epoch = std::nullopt);
    // The failure of an SDK result; emits ImConnectionFailed first for the connection kinds. The caller throws it.
    [[nodiscard]] ImClientException operationError(const QString &prefix, int code);

    // Emission; nothing is emitted once disposed or closed.
    void emitState(ImConnectionState state);
    void emitEvent(const ImEvent &event);
    void closeStreams();
    void emitMessageRecalled(const QString &messageId, std::optional<ImConversationKey> conversationKey = std::nullopt,
        std::optional<Instant> sentAt = std::nullopt);

    // Messages and their handles.
    [[nodiscard]] ImMessage mapAndRemember(const ImSdkMessage &message, const QString &chatUserId, bool persist = true);
    // Leaves out hidden group reports, maps and remembers the rest, stores the page in the read cache, oldest first.
    [[nodiscard]] QList<ImMessage> processPage(const QList<ImSdkMessage> &page, const QString &chatUserId);
    // The SDK message of a message: from the handle cache, else after reloading the conversation's newest messages.
    [[nodiscard]] QCoro::Task<std::optional<ImSdkMessage>> messageHandle(
        ImConversationKey key, QString chatUserId, QString messageId);
    // Reloads the conversation's newest messages and remembers their handles.
    [[nodiscard]] QCoro::Task<void> recoverHandles(ImConversationKey key, QString chatUserId);

    [[nodiscard]] static ImSdkHistoryQuery historyQuery(const ImConversationKey &key, int count);
    // "c2c_" or "group_" followed by the target id: the SDK's conversation id.
    [[nodiscard]] static QString providerConversationId(const ImConversationKey &key);

private:
    ImSdk &m_sdk;
    Clock &m_clock;
    std::shared_ptr<ChatReadCache> m_readCache;
    std::optional<qint64> m_readCacheEpoch;
    std::unique_ptr<TencentImModelMapper> m_mapper;
    Broadcast<ImConnectionState> m_states;
    bool m_statesClosed = false;
    Broadcast<ImEvent> m_events;
    bool m_eventsClosed = false;
    HandleCache m_handles;
    bool m_sdkInitialized = false;
    bool m_disposed = false;
    qint64 m_operationEpoch = 0;
    std::optional<QString> m_loggedInUserId;
};
