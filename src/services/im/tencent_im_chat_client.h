#pragma once

#include "models/im/im_binary_source.h"
#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_result.h"
#include "platform/im/im_sdk_types.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_provider_message_handle_cache.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class GroupCaptureTrustStore;
class ImMediaUploadRegistry;
class ImPushSendDiagnostics;
class ImSdk;
class TencentImModelMapper;
class TencentImConnectionListener;
class TencentImMessageListener;
class TencentImConversationListener;
class TencentImGroupListener;
struct ImVoiceDownloads;

// Frees the sending and media parts, whose types live with the sending and media code.
struct TencentImChatClientPartDeleter final {
    void operator()(ImMediaUploadRegistry *registry) const noexcept;
    void operator()(ImPushSendDiagnostics *diagnostics) const noexcept;
    void operator()(ImVoiceDownloads *downloads) const noexcept;
};

// The chat client over the messaging service's SDK. It logs one chat user in at a time, turns the SDK's
// callbacks into chat events and connection states, and runs every chat operation for that user: each
// operation takes the logged-in user and the operation epoch before its first wait and re-checks both after
// every wait, so a late answer of a logged-out, reset or switched account is refused instead of applied.
// Nothing here logs a signature, a message body or an SDK failure description.
class TencentImChatClient final : public QObject, public ImChatClient {
    Q_OBJECT

public:
    // `sdk` and `clock` must outlive the client; the trust store goes to the mapper and may be null.
    TencentImChatClient(
        ImSdk &sdk, std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock, QObject *parent = nullptr);
    ~TencentImChatClient() override;

    [[nodiscard]] Broadcast<ImEvent> &events() override { return m_events; }
    [[nodiscard]] Broadcast<ImConnectionState> &connectionStates() override { return m_states; }
    void attachReadCache(std::shared_ptr<ChatReadCache> cache) override;

    [[nodiscard]] QCoro::Task<void> initialize(ImSession session) override;
    [[nodiscard]] QCoro::Task<void> reauthenticate(ImSession session) override;
    [[nodiscard]] QCoro::Task<void> resetAndLogin(ImSession session) override;
    [[nodiscard]] QCoro::Task<ImSdkLoginStatus> getLoginStatus() override;
    [[nodiscard]] QCoro::Task<void> logout() override;
    [[nodiscard]] QCoro::Task<void> dispose() override;

    [[nodiscard]] QCoro::Task<QList<ImConversation>> loadConversations() override;
    [[nodiscard]] QCoro::Task<void> removeConversationFromList(ImConversationKey key) override;
    [[nodiscard]] QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(
        ImConversationKey key, Instant cutoff, std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<void> setC2cNotificationsEnabled(bool enabled, QString peerImUserId) override;
    [[nodiscard]] QCoro::Task<QHash<QString, bool>> loadConversationPinStates() override;
    [[nodiscard]] QCoro::Task<void> setConversationPinned(ImConversationKey key, bool pinned) override;
    [[nodiscard]] QCoro::Task<void> updateSelfProfile(QString avatarUrl, QString nickname) override;

    [[nodiscard]] QCoro::Task<QList<ImMessage>> loadMessages(
        ImConversationKey key, qint64 limit = kDefaultMessageLimit) override;
    [[nodiscard]] QCoro::Task<ImHistoryPage> loadHistoryPage(ImConversationKey key,
        std::optional<QString> beforeMessageId = std::nullopt, qint64 limit = kDefaultHistoryPageLimit) override;
    [[nodiscard]] QCoro::Task<QList<ImMessage>> loadGroupMessagesBySequence(
        ImConversationKey key, QList<qint64> sequences) override;

    [[nodiscard]] QCoro::Task<ImMessage> sendTrackedText(
        ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options) override;
    [[nodiscard]] QCoro::Task<ImMessage> sendMedia(
        ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate = {}) override;
    [[nodiscard]] QCoro::Task<ImMessage> sendImage(
        ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate = {});
    [[nodiscard]] QCoro::Task<ImMessage> sendFile(
        ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate = {});
    void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled) override;

    [[nodiscard]] QCoro::Task<void> revokeMessage(ImMessage message) override;
    [[nodiscard]] QCoro::Task<void> deleteMessageLocally(ImMessage message) override;
    [[nodiscard]] QCoro::Task<void> markConversationRead(ImConversationKey key) override;
    [[nodiscard]] QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList messageIds) override;
    [[nodiscard]] QCoro::Task<void> reportGroupReadReceipts(QStringList messageIds) override;
    [[nodiscard]] QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(
        ImMessage message, QString cursor, bool read) override;
    [[nodiscard]] QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request) override;

    [[nodiscard]] QCoro::Task<ImFileContent> resolveFileOpenSource(ImMessage message) override;
    [[nodiscard]] QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(ImMessage message) override;

    [[nodiscard]] std::unique_ptr<ImPresenceTransport> openPresenceTransport() override;

private:
    friend class TencentImConnectionListener;
    friend class TencentImMessageListener;
    friend class TencentImConversationListener;
    friend class TencentImGroupListener;
    friend class TencentImChatClientTestAccess;

    template<typename T> using Part = std::unique_ptr<T, TencentImChatClientPartDeleter>;
    using HandleCache = ImProviderMessageHandleCache<ImSdkMessage>;

    // Guards (each throws ImClientException).
    void _ensureNotDisposed() const;
    void _ensureInitialized() const;
    void _ensureSameAccount(const QString &expectedImUserId, std::optional<qint64> epoch = std::nullopt) const;
    // The same after a wait, when the client itself may be gone: a destroyed client fails like a switched account.
    static void _ensureSameAccount(const QPointer<TencentImChatClient> &self, const QString &expectedImUserId,
        std::optional<qint64> epoch = std::nullopt);
    // The failure of an SDK result; emits ImConnectionFailed first for the connection kinds. The caller throws it.
    [[nodiscard]] ImClientException _operationError(const QString &prefix, int code);
    // The logged-in chat user id; call after _ensureInitialized.
    [[nodiscard]] QString _chatUserId() const { return m_loggedInUserId.value_or(QString()); }
    // The read cache, only while its epoch is the one accepted at the last login.
    [[nodiscard]] std::shared_ptr<ChatReadCache> _identityReadCache() const;
    // "c2c_" or "group_" followed by the target id: the SDK's conversation id.
    [[nodiscard]] static QString _providerConversationId(const ImConversationKey &key);

    // Lifecycle steps.
    [[nodiscard]] QCoro::Task<void> _logoutLoggedInUser();
    [[nodiscard]] bool _initializeStopped(qint64 sdkEpoch) const { return m_disposed || m_sdkEpoch != sdkEpoch; }
    void _forgetSdk();
    void _acceptLogin(const QString &imUserId, std::optional<qint64> readCacheEpoch);

    // Emission; nothing is emitted once disposed.
    void _emitState(ImConnectionState state);
    void _emitEvent(const ImEvent &event);
    void _emitMessage(const ImSdkMessage &message);
    void _emitConversations(const QList<ImSdkConversation> &conversations);
    void _emitDeletedConversations(const QStringList &conversationIds);
    void _endGroupAccess(const QString &groupId, bool dissolved = false);
    void _emitMessageRecalled(const QString &messageId, std::optional<ImConversationKey> conversationKey = std::nullopt,
        std::optional<Instant> sentAt = std::nullopt);

    // SDK callbacks that need more than one line.
    void _onConnectFailed(int code);
    void _onC2cReadReceipts(const QList<ImSdkC2cReadReceipt> &receipts);
    void _onGroupReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts);
    void _onSendProgress(const ImSdkMessage &message, int progress);
    void _onMembersRemoved(const QString &groupId, const QList<ImSdkGroupMemberInfo> &members);
    void _ensureListenersBuilt();

    // History and message handles.
    [[nodiscard]] ImMessage _mapAndRemember(
        const ImSdkMessage &message, const QString &chatUserId, bool persist = true);
    [[nodiscard]] QCoro::Task<void> _recoverProviderMessageHandle(ImConversationKey key, QString chatUserId);
    // Leaves out hidden group reports, maps and remembers the rest, stores the page in the read cache, oldest first.
    [[nodiscard]] QList<ImMessage> _processPage(const QList<ImSdkMessage> &page, const QString &chatUserId);
    [[nodiscard]] static ImSdkHistoryQuery _historyQuery(const ImConversationKey &key, int count);
    // The SDK message of a message: from the handle cache, else after reloading the conversation's newest messages.
    [[nodiscard]] QCoro::Task<std::optional<ImSdkMessage>> _providerMessageHandle(
        ImConversationKey key, QString chatUserId, QString messageId);

    // Sending.
    [[nodiscard]] QCoro::Task<ImMessage> _sendCreatedMessage(ImConversationKey key,
        ImSdkResult<ImSdkMessageCreateResult> creation, QString failurePrefix, QString chatUserId, qint64 epoch,
        ImMediaSendUpdateCallback onUpdate);
    [[nodiscard]] QCoro::Task<ImSdkResult<ImSdkMessage>> _sendWithPushDiagnostics(ImConversationKey key,
        ImSdkMessage message, bool needReadReceipt, ImSdkMessageIdCallback onMessageId, QString senderImUserId,
        std::optional<QString> cloudCustomData = std::nullopt);
    // Whether a message to the conversation asks for read receipts.
    [[nodiscard]] bool _readReceiptRequest(const ImConversationKey &key) const;

    // Built by the sending and media code.
    [[nodiscard]] static Part<ImMediaUploadRegistry> _createUploadRegistry();
    [[nodiscard]] static Part<ImPushSendDiagnostics> _createPushDiagnostics(Clock &clock);
    [[nodiscard]] static Part<ImVoiceDownloads> _createVoiceDownloads();

    ImSdk &m_sdk;
    Clock &m_clock;
    std::shared_ptr<ChatReadCache> m_readCache;
    std::optional<qint64> m_readCacheEpoch;
    Part<ImPushSendDiagnostics> m_pushDiagnostics;
    std::unique_ptr<TencentImModelMapper> m_mapper;
    Broadcast<ImConnectionState> m_states;
    bool m_statesClosed = false;
    Broadcast<ImEvent> m_events;
    bool m_eventsClosed = false;
    HandleCache m_handleCache;
    Part<ImMediaUploadRegistry> m_uploadRegistry;
    Part<ImVoiceDownloads> m_voiceDownloads; // one download per key at a time
    bool m_sdkInitialized = false;
    bool m_listenersAdded = false;
    bool m_disposed = false;
    qint64 m_operationEpoch = 0;
    qint64 m_sdkEpoch = 0;
    std::optional<qint64> m_sdkAppId;
    std::optional<QString> m_loggedInUserId;
    std::unique_ptr<TencentImConnectionListener> m_sdkListener;
    std::unique_ptr<TencentImMessageListener> m_messageListener;
    std::unique_ptr<TencentImConversationListener> m_conversationListener;
    std::unique_ptr<TencentImGroupListener> m_groupListener;
    QHash<QString, bool> m_groupReadReceiptSwitches; // by provider group id
};
