#pragma once

#include "models/im/im_binary_source.h"
#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_result.h"
#include "platform/im/im_sdk_types.h"
#include "services/im/im_chat_client.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class GroupCaptureTrustStore;
class ImSdk;
class TencentImAccount;
class TencentImConnectionListener;
class TencentImConversationListener;
class TencentImConversations;
class TencentImGroupListener;
class TencentImHistory;
class TencentImMediaSources;
class TencentImMessageActions;
class TencentImMessageListener;
class TencentImSender;

// The chat client over the messaging service's SDK. It logs one chat user in at a time, turns the SDK's
// callbacks into chat events and connection states, and runs every chat operation for that user: each
// operation takes the logged-in user and the operation epoch before its first wait and re-checks both after
// every wait, so a late answer of a logged-out, reset or switched account is refused instead of applied.
// Nothing here logs a signature, a message body or an SDK failure description. The client owns the login and the
// SDK's callbacks; the account it runs for, the conversations, the history, sending, message actions and media
// sources are components of their own that it composes.
class TencentImChatClient final : public QObject, public ImChatClient {
    Q_OBJECT

public:
    // `sdk` and `clock` must outlive the client; the trust store goes to the mapper and may be null.
    TencentImChatClient(
        ImSdk &sdk, std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock, QObject *parent = nullptr);
    ~TencentImChatClient() override;

    [[nodiscard]] Broadcast<ImEvent> &events() override;
    [[nodiscard]] Broadcast<ImConnectionState> &connectionStates() override;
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

    // Lifecycle steps.
    [[nodiscard]] QCoro::Task<void> _logoutLoggedInUser();
    [[nodiscard]] bool _initializeStopped(qint64 sdkEpoch) const;
    void _forgetSdk();
    void _acceptLogin(const QString &imUserId, std::optional<qint64> readCacheEpoch);

    // Emission; nothing is emitted once disposed.
    void _emitState(ImConnectionState state);
    void _emitEvent(const ImEvent &event);
    void _emitMessage(const ImSdkMessage &message);
    void _emitConversations(const QList<ImSdkConversation> &conversations);
    void _emitDeletedConversations(const QStringList &conversationIds);
    void _endGroupAccess(const QString &groupId, bool dissolved = false);
    void _emitMessageRecalled(const QString &messageId);

    // SDK callbacks that need more than one line.
    void _onConnectFailed(int code);
    void _onC2cReadReceipts(const QList<ImSdkC2cReadReceipt> &receipts);
    void _onGroupReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts);
    void _onSendProgress(const ImSdkMessage &message, int progress);
    void _onMembersRemoved(const QString &groupId, const QList<ImSdkGroupMemberInfo> &members);
    void _ensureListenersBuilt();

    ImSdk &m_sdk;
    Clock &m_clock;
    std::unique_ptr<TencentImAccount> m_account;
    std::unique_ptr<TencentImConversations> m_conversations;
    std::unique_ptr<TencentImHistory> m_history;
    std::unique_ptr<TencentImSender> m_sender;
    std::unique_ptr<TencentImMessageActions> m_actions;
    std::unique_ptr<TencentImMediaSources> m_media;
    bool m_listenersAdded = false;
    qint64 m_sdkEpoch = 0;
    std::optional<qint64> m_sdkAppId;
    std::unique_ptr<TencentImConnectionListener> m_sdkListener;
    std::unique_ptr<TencentImMessageListener> m_messageListener;
    std::unique_ptr<TencentImConversationListener> m_conversationListener;
    std::unique_ptr<TencentImGroupListener> m_groupListener;
};
