#pragma once

#include "models/im/im_connection_state.h"
#include "models/im/im_conversation.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "models/im/im_group_creation.h"
#include "models/im/im_group_read_members.h"
#include "models/im/im_history_page.h"
#include "models/im/im_local_c2c_cleanup_result.h"
#include "models/im/im_login_status.h"
#include "models/im/im_media_send_update.h"
#include "models/im/im_message.h"
#include "models/im/im_message_contents.h"
#include "models/im/im_send_options.h"
#include "models/im/im_session.h"
#include "providers/broadcast.h"
#include "utils/instant.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ChatReadCache;
class ImMediaDraft;
class ImPresenceTransport;

// The one way the app talks to the messaging service. Every failure is an ImClientException (or one of
// its specialisations); an operation whose account was logged out, reset or switched while it waited
// fails with "聊天账号已切换，请重试". Arguments are taken by value: the operations are coroutines.
class ImChatClient {
public:
    static constexpr qint64 kDefaultMessageLimit = 30;
    static constexpr qint64 kDefaultHistoryPageLimit = 100;

    virtual ~ImChatClient() = default;

    // Chat events, handed to the chat read cache before they are published, and the client's connection
    // states. Nothing is published after dispose().
    [[nodiscard]] virtual Broadcast<ImEvent> &events() = 0;
    [[nodiscard]] virtual Broadcast<ImConnectionState> &connectionStates() = 0;

    // Called once by the provider, right after construction.
    virtual void attachReadCache(std::shared_ptr<ChatReadCache> cache) = 0;

    // Lifecycle, called one at a time by the connection controller.
    [[nodiscard]] virtual QCoro::Task<void> initialize(ImSession session) = 0;
    [[nodiscard]] virtual QCoro::Task<void> reauthenticate(ImSession session) = 0;
    [[nodiscard]] virtual QCoro::Task<void> resetAndLogin(ImSession session) = 0;
    [[nodiscard]] virtual QCoro::Task<ImSdkLoginStatus> getLoginStatus() = 0; // never fails
    [[nodiscard]] virtual QCoro::Task<void> logout() = 0;
    [[nodiscard]] virtual QCoro::Task<void> dispose() = 0;

    // Conversations and per-conversation settings.
    [[nodiscard]] virtual QCoro::Task<QList<ImConversation>> loadConversations() = 0;
    [[nodiscard]] virtual QCoro::Task<void> removeConversationFromList(ImConversationKey key) = 0;
    [[nodiscard]] virtual QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(
        ImConversationKey key, Instant cutoff, std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<void> setC2cNotificationsEnabled(bool enabled, QString peerImUserId) = 0;
    // Keyed by the kind name, ":" and the target id ("c2c:alice").
    [[nodiscard]] virtual QCoro::Task<QHash<QString, bool>> loadConversationPinStates() = 0;
    [[nodiscard]] virtual QCoro::Task<void> setConversationPinned(ImConversationKey key, bool pinned) = 0;
    [[nodiscard]] virtual QCoro::Task<void> updateSelfProfile(QString avatarUrl, QString nickname) = 0;

    // History, oldest first.
    [[nodiscard]] virtual QCoro::Task<QList<ImMessage>> loadMessages(
        ImConversationKey key, qint64 limit = kDefaultMessageLimit) = 0;
    [[nodiscard]] virtual QCoro::Task<ImHistoryPage> loadHistoryPage(ImConversationKey key,
        std::optional<QString> beforeMessageId = std::nullopt, qint64 limit = kDefaultHistoryPageLimit) = 0;
    [[nodiscard]] virtual QCoro::Task<QList<ImMessage>> loadGroupMessagesBySequence(
        ImConversationKey key, QList<qint64> sequences) = 0;

    // Sending. The callback hears the message ids the caller may see echoed and the upload progress.
    [[nodiscard]] virtual QCoro::Task<ImMessage> sendTrackedText(
        ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options) = 0;
    [[nodiscard]] virtual QCoro::Task<ImMessage> sendMedia(
        ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate = {}) = 0;
    virtual void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled) = 0;

    // Single messages, receipts and groups.
    [[nodiscard]] virtual QCoro::Task<void> revokeMessage(ImMessage message) = 0;
    [[nodiscard]] virtual QCoro::Task<void> deleteMessageLocally(ImMessage message) = 0;
    [[nodiscard]] virtual QCoro::Task<void> markConversationRead(ImConversationKey key) = 0;
    [[nodiscard]] virtual QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList messageIds) = 0;
    [[nodiscard]] virtual QCoro::Task<void> reportGroupReadReceipts(QStringList messageIds) = 0;
    [[nodiscard]] virtual QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(
        ImMessage message, QString cursor, bool read) = 0;
    [[nodiscard]] virtual QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request) = 0;

    // Something the desktop can open or play: a local path or an https URL.
    [[nodiscard]] virtual QCoro::Task<ImFileContent> resolveFileOpenSource(ImMessage message) = 0;
    [[nodiscard]] virtual QCoro::Task<ImVoiceContent> resolveVoicePlaybackSource(ImMessage message) = 0;

    // A new presence transport over the client's SDK; fails like any account operation when the client is
    // disposed or nobody is logged in.
    [[nodiscard]] virtual std::unique_ptr<ImPresenceTransport> openPresenceTransport() = 0;
};
