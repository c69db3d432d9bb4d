/*
 * Translates SDK callbacks into calls on the chat client, holding no state beyond a guarded
 * pointer to it. Each handler tests that pointer before using it and passes the SDK records on
 * unmapped. Several callbacks share one client path: new and changed conversations, members who
 * leave or are kicked, and changes of owner or administrators. Session endings send both a state
 * and an event.
 */
#include "services/im/tencent_im_sdk_listeners.h"

#include "models/im/im_event.h"
#include "platform/im/im_sdk_codes.h"
#include "services/im/tencent_im_chat_client.h"

TencentImConnectionListener::TencentImConnectionListener(TencentImChatClient *client)
    : m_client(client)
{
}

void TencentImConnectionListener::onConnecting()
{
    if (m_client)
        m_client->_emitState(ImConnectionState::Connecting);
}

void TencentImConnectionListener::onConnectSuccess()
{
    if (m_client)
        m_client->_emitState(ImConnectionState::Connected);
}

// Drops the SDK's description and hands over only the code; the client decides what a failure
// means for the connection state.
void TencentImConnectionListener::onConnectFailed(int code, const QString &)
{
    if (m_client)
        m_client->_onConnectFailed(code);
}

void TencentImConnectionListener::onKickedOffline()
{
    if (!m_client)
        return;
    // The state goes out before the event, so the connection change is announced before the
    // session's end.
    m_client->_emitState(ImConnectionState::KickedOut);
    m_client->_emitEvent(ImSessionKickedOut {});
}

void TencentImConnectionListener::onUserSigExpired()
{
    if (!m_client)
        return;
    // Failed alone does not tell why; the event that follows names the expired signature as the
    // cause.
    m_client->_emitState(ImConnectionState::Failed);
    m_client->_emitEvent(ImSessionExpired {});
}

TencentImMessageListener::TencentImMessageListener(TencentImChatClient *client)
    : m_client(client)
{
}

void TencentImMessageListener::onRecvNewMessage(const ImSdkMessage &message)
{
    if (m_client)
        m_client->_emitMessage(message);
}

void TencentImMessageListener::onRecvMessageRevoked(const QString &msgId)
{
    if (m_client)
        m_client->_emitMessageRecalled(msgId);
}

void TencentImMessageListener::onRecvC2cReadReceipt(const QList<ImSdkC2cReadReceipt> &receipts)
{
    if (m_client)
        m_client->_onC2cReadReceipts(receipts);
}

void TencentImMessageListener::onRecvMessageReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts)
{
    if (m_client)
        m_client->_onGroupReadReceipts(receipts);
}

void TencentImMessageListener::onSendMessageProgress(const ImSdkMessage &message, int progress)
{
    if (m_client)
        m_client->_onSendProgress(message, progress);
}

TencentImConversationListener::TencentImConversationListener(TencentImChatClient *client)
    : m_client(client)
{
}

// Takes the same path as onConversationChanged(), so the client is not told whether a conversation
// is new or updated.
void TencentImConversationListener::onNewConversation(const QList<ImSdkConversation> &conversations)
{
    if (m_client)
        m_client->_emitConversations(conversations);
}

void TencentImConversationListener::onConversationChanged(const QList<ImSdkConversation> &conversations)
{
    if (m_client)
        m_client->_emitConversations(conversations);
}

void TencentImConversationListener::onConversationDeleted(const QStringList &conversationIds)
{
    if (m_client)
        m_client->_emitDeletedConversations(conversationIds);
}

TencentImGroupListener::TencentImGroupListener(TencentImChatClient *client)
    : m_client(client)
{
}

void TencentImGroupListener::onMemberLeave(const QString &groupId, const ImSdkGroupMemberInfo &member)
{
    // Wraps the one member in a list to share the path used for kicks.
    if (m_client)
        m_client->_onMembersRemoved(groupId, { member });
}

// The operator is ignored; only the removed members are passed on, several at once if the SDK
// reports them together.
void TencentImGroupListener::onMemberKicked(
    const QString &groupId, const ImSdkGroupMemberInfo &, const QList<ImSdkGroupMemberInfo> &members)
{
    if (m_client)
        m_client->_onMembersRemoved(groupId, members);
}

void TencentImGroupListener::onQuitFromGroup(const QString &groupId)
{
    // Leaves out the second argument, which dismissal and recycling pass as true, so the client
    // can tell the user's own exit from the end of the group.
    if (m_client)
        m_client->_endGroupAccess(groupId);
}

void TencentImGroupListener::onGroupDismissed(const QString &groupId, const ImSdkGroupMemberInfo &)
{
    if (m_client)
        m_client->_endGroupAccess(groupId, true);
}

void TencentImGroupListener::onGroupRecycled(const QString &groupId, const ImSdkGroupMemberInfo &)
{
    if (m_client)
        m_client->_endGroupAccess(groupId, true);
}

// Only an owner change matters here. The return after the first match keeps it to one event per
// callback: changes of name, owner and owner again emit a single event.
void TencentImGroupListener::onGroupInfoChanged(const QString &groupId, const QList<ImSdkGroupChangeInfo> &changes)
{
    if (!m_client)
        return;
    for (const auto &change : changes) {
        if (change.type == kImSdkGroupChangeOwner) {
            m_client->_emitEvent(ImGroupGovernanceChanged { groupId });
            return;
        }
    }
}

// The event carries the group id alone, so its receiver learns that roles changed but not whose.
void TencentImGroupListener::onGrantAdministrator(
    const QString &groupId, const ImSdkGroupMemberInfo &, const QList<ImSdkGroupMemberInfo> &)
{
    if (m_client)
        m_client->_emitEvent(ImGroupGovernanceChanged { groupId });
}

// Emits the same event as a grant or an owner change; receivers cannot tell them apart.
void TencentImGroupListener::onRevokeAdministrator(
    const QString &groupId, const ImSdkGroupMemberInfo &, const QList<ImSdkGroupMemberInfo> &)
{
    if (m_client)
        m_client->_emitEvent(ImGroupGovernanceChanged { groupId });
}
