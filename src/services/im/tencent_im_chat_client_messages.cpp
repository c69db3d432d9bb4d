/*
 * Turns message-level requests into failed tasks and a service recall into client events. The
 * coroutine methods share one throwing helper and touch no client state. The recall path reads and
 * changes the handle cache, so the order of its steps matters.
 */
#include "services/im/tencent_im_chat_client.h"

#include "models/im/im_client_exception.h"

// Single-message operations, receipts, group creation and media sources are not wired to the service yet:
// each fails as a client that is not connected. Recalls reported by the service are published.

namespace {

[[noreturn]] void failMessageOperationNotConnected()
{
    throw ImClientException(QStringLiteral("聊天服务尚未连接"), std::nullopt, ImFailureKind::Unknown);
}

} // namespace

// Has nothing to free, because _createVoiceDownloads hands out a null part.
void TencentImChatClientPartDeleter::operator()(ImVoiceDownloads *) const noexcept { }

TencentImChatClient::Part<ImVoiceDownloads> TencentImChatClient::_createVoiceDownloads()
{
    return nullptr;
}

QCoro::Task<void> TencentImChatClient::revokeMessage(ImMessage)
{
    failMessageOperationNotConnected();
    // Never reached, but the co_return is what makes this method a coroutine. The exception is
    // therefore stored in the task and rises where the caller awaits it, not at the call itself.
    // The same holds for the methods below.
    co_return;
}

QCoro::Task<void> TencentImChatClient::deleteMessageLocally(ImMessage)
{
    failMessageOperationNotConnected();
    co_return;
}

QCoro::Task<void> TencentImChatClient::markConversationRead(ImConversationKey)
{
    failMessageOperationNotConnected();
    co_return;
}

QCoro::Task<QList<ImGroupReadReceipt>> TencentImChatClient::loadGroupReadReceipts(QStringList)
{
    failMessageOperationNotConnected();
    co_return QList<ImGroupReadReceipt> {};
}

QCoro::Task<void> TencentImChatClient::reportGroupReadReceipts(QStringList)
{
    failMessageOperationNotConnected();
    co_return;
}

QCoro::Task<ImGroupReadMemberPage> TencentImChatClient::loadGroupReadMembers(ImMessage, QString, bool)
{
    failMessageOperationNotConnected();
    co_return ImGroupReadMemberPage {};
}

QCoro::Task<ImCreatedGroup> TencentImChatClient::createGroup(ImGroupCreationRequest)
{
    failMessageOperationNotConnected();
    co_return ImCreatedGroup {};
}

QCoro::Task<ImFileContent> TencentImChatClient::resolveFileOpenSource(ImMessage)
{
    failMessageOperationNotConnected();
    co_return ImFileContent {};
}

QCoro::Task<ImVoiceContent> TencentImChatClient::resolveVoicePlaybackSource(ImMessage)
{
    failMessageOperationNotConnected();
    co_return ImVoiceContent {};
}

// Values passed by the caller win; the cache only fills in a missing conversation or send time. A
// blank id is dropped without an event.
void TencentImChatClient::_emitMessageRecalled(
    const QString &messageId, std::optional<ImConversationKey> conversationKey, std::optional<Instant> sentAt)
{
    const QString id = messageId.trimmed();
    if (id.isEmpty())
        return;
    // The entry is held by value, so it stays usable until its own key is used to remove it from
    // the cache. Without a logged-in user there is no account to search under, and the event goes
    // out with what the caller gave.
    std::optional<HandleCache::Entry> entry;
    if (m_loggedInUserId)
        entry = m_handleCache.findByMessageId(*m_loggedInUserId, id);
    if (entry) {
        if (!conversationKey)
            conversationKey = entry->key.conversationKey();
        if (!sentAt)
            sentAt = entry->sentAt;
    }
    // Published first, then the handle is dropped, and the sync request comes last, so listeners
    // hear of the recall before they are asked to refresh conversations.
    _emitEvent(ImMessageRecalled { id, conversationKey, sentAt });
    if (entry)
        m_handleCache.remove(entry->key.account, entry->key.conversationKey(), entry->key.messageId);
    _emitEvent(ImConversationSyncRequested {});
}
