/*
 * Turns the SDK's callbacks into the chat events and connection states that the client publishes.
 * The message, receipt and group handlers first check that a user is logged in, then the SDK
 * records go through the mapper, which may reject some of them, and what is left goes out through
 * _emitEvent. Live messages also pass through _mapAndRemember, the same step the history loads
 * use, so later operations can find their SDK handles.
 */
#include "services/im/tencent_im_chat_client.h"

#include "models/im/im_client_exception.h"
#include "services/im/tencent_im_model_mapper.h"
#include "services/im/tencent_im_sdk_listeners.h"

// The client's side of the SDK's callbacks: what each one publishes.

void TencentImChatClient::_ensureListenersBuilt()
{
    // An existing listener is kept, so repeated calls never replace an object that the SDK may
    // already hold.
    if (!m_sdkListener)
        m_sdkListener = std::make_unique<TencentImConnectionListener>(this);
    if (!m_messageListener)
        m_messageListener = std::make_unique<TencentImMessageListener>(this);
    if (!m_conversationListener)
        m_conversationListener = std::make_unique<TencentImConversationListener>(this);
    if (!m_groupListener)
        m_groupListener = std::make_unique<TencentImGroupListener>(this);
}

void TencentImChatClient::_onConnectFailed(int code)
{
    _emitState(ImConnectionState::Failed);
    _emitEvent(ImConnectionFailed { code, imFailureKindOfSdkCode(code) });
}

void TencentImChatClient::_emitMessage(const ImSdkMessage &message)
{
    // The login check has to come first because the next step dereferences the user id.
    if (m_disposed || !m_loggedInUserId || !m_mapper->shouldIncludeMessage(message))
        return;
    const ImMessage mapped = _mapAndRemember(message, *m_loggedInUserId);
    _emitEvent(ImMessageReceived { mapped });
}

void TencentImChatClient::_onC2cReadReceipts(const QList<ImSdkC2cReadReceipt> &receipts)
{
    if (m_disposed || !m_loggedInUserId)
        return;
    for (const auto &receipt : m_mapper->c2cReadReceipts(receipts))
        _emitEvent(receipt);
}

void TencentImChatClient::_onGroupReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts)
{
    if (m_disposed || !m_loggedInUserId)
        return;
    for (const auto &receipt : m_mapper->groupReadReceipts(receipts))
        _emitEvent(receipt);
}

void TencentImChatClient::_emitConversations(const QList<ImSdkConversation> &conversations)
{
    // One callback yields at most one update and one sync request, in that order. With three
    // conversations of which one is rejected and wants a sync, the update carries two records and
    // the sync request follows.
    QList<ImConversation> mapped;
    bool syncWanted = false;
    for (const auto &conversation : conversations) {
        if (auto record = m_mapper->conversation(conversation))
            mapped.append(std::move(*record));
        else if (!syncWanted)
            syncWanted = m_mapper->shouldRequestSyncAfterRejectedConversation(conversation);
    }
    if (!mapped.isEmpty())
        _emitEvent(ImConversationUpdated { mapped });
    if (syncWanted)
        _emitEvent(ImConversationSyncRequested {});
}

void TencentImChatClient::_emitDeletedConversations(const QStringList &conversationIds)
{
    QList<ImConversationKey> keys;
    // Ids that give no conversation key are dropped, and no event goes out if none remain.
    for (const auto &id : conversationIds) {
        if (auto key = TencentImModelMapper::conversationKeyFromProviderId(id))
            keys.append(*key);
    }
    if (!keys.isEmpty())
        _emitEvent(ImConversationsDeleted { keys });
}

void TencentImChatClient::_onMembersRemoved(const QString &groupId, const QList<ImSdkGroupMemberInfo> &members)
{
    if (!m_loggedInUserId)
        return;
    // Only the logged-in user's own removal ends access; the removal of others publishes nothing.
    for (const auto &member : members) {
        if (member.userId == *m_loggedInUserId) {
            _endGroupAccess(groupId);
            return;
        }
    }
}

void TencentImChatClient::_endGroupAccess(const QString &groupId, bool dissolved)
{
    const QString trimmed = groupId.trimmed();
    if (!m_loggedInUserId || m_disposed || trimmed.isEmpty())
        return;
    _emitEvent(ImGroupAccessEnded { trimmed, dissolved });
}
