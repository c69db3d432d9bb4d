/*
 * Plays the server side for its LocalImSdk clients, keeping accounts, signatures, sessions,
 * conversations, message threads and groups in its own members. A call changes that state at once,
 * and the news goes through post() to the current session of each user concerned on a later turn
 * of the event loop. There is one session per user, so a second login takes the place of the
 * first. Conversation state such as unread count, pin and order belongs to one user, while
 * messages sit in threads found by a key. One rising counter, m_counter, supplies account numbers,
 * conversation order and generated group ids.
 */
#include "platform/im/local_im_service.h"

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/local_im_sdk.h"
#include "utils/clock.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>

namespace {

ImSdkResult<void> localImFailure(int code, const QString &desc)
{
    return {code, desc};
}

} // namespace

LocalImService::LocalImService(Clock &clock, qint64 sdkAppId, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sdkAppId(sdkAppId)
{
}

LocalImService::~LocalImService() = default;

void LocalImService::addAccount(const QString &userId, const QString &nickName, const QString &faceUrl)
{
    auto &account = m_accounts[userId];
    account.userId = userId;
    account.nickName = nickName;
    account.faceUrl = faceUrl;
    // Adding a known user again overwrites name and picture but keeps the number given the first
    // time. With the counter at 4 a new account gets 144115000000000005.
    if (account.tinyId == 0)
        account.tinyId = 144115000000000000LL + (++m_counter);
}

QString LocalImService::issueUserSig(const QString &userId, std::chrono::seconds validity)
{
    if (!m_accounts.contains(userId))
        return {};
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    const QString sig = QStringLiteral("lsig_%1%2").arg(a, 16, 16, QLatin1Char('0')).arg(b, 16, 16, QLatin1Char('0'));
    m_userSigs.insert(sig, {userId, m_clock.now() + validity});
    return sig;
}

LocalImService::LoginAnswer LocalImService::login(LocalImSdk *client, const QString &userId, const QString &userSig)
{
    // With open enrolment an unknown user and an unknown signature are entered on the spot, the
    // signature for 24 hours and for this user only. One already in the table is left alone, so an
    // expired signature is not renewed by trying again.
    if (m_openEnrolment && !userId.isEmpty() && !userSig.isEmpty()) {
        if (!m_accounts.contains(userId))
            addAccount(userId);
        if (!m_userSigs.contains(userSig))
            m_userSigs.insert(userSig, {userId, m_clock.now() + std::chrono::hours(24)});
    }
    // Looked up only after enrolment, which may have inserted this very signature and would leave
    // an earlier iterator unusable.
    const auto sig = m_userSigs.constFind(userSig);
    if (!m_accounts.contains(userId))
        return {localImFailure(ImSdkCode::kAccountNotFound, QStringLiteral("account not found")), {}};
    if (sig == m_userSigs.constEnd() || sig->userId != userId)
        return {localImFailure(ImSdkCode::kUserSigInvalid, QStringLiteral("user signature invalid")), {}};
    // The moment of expiry is already too late: a signature issued at second 100 for 60 seconds
    // works up to, but not at, second 160.
    if (m_clock.now() >= sig->expiresAt)
        return {localImFailure(ImSdkCode::kUserSigExpired, QStringLiteral("user signature expired")), {}};
    // Both values describe the time before this login and have to be read before insert();
    // afterwards the table would name the new client and the user would count as online.
    const QPointer<LocalImSdk> previous = m_sessions.value(userId);
    const bool wasOnline = statusOf(userId) == static_cast<int>(ImSdkUserStatusType::Online);
    m_sessions.insert(userId, client);
    // The earlier client is told on a later turn, when the table already names the new one, so a
    // logout() it sends for this user changes nothing. The same client logging in again is not
    // kicked.
    if (previous && previous != client)
        QTimer::singleShot(0, previous.data(), [previous]() {
            if (previous)
                previous->endSession(true);
        });
    // A change of device is not news to subscribers, since the user was online all along.
    if (!wasOnline)
        pushStatus(userId);
    return {{}, sig->expiresAt};
}

void LocalImService::logout(LocalImSdk *client, const QString &userId)
{
    // Only the current session may log the user out; a client that was replaced must not end the
    // session of its successor.
    if (m_sessions.value(userId) != client)
        return;
    m_sessions.remove(userId);
    pushStatus(userId);
}

bool LocalImService::isCurrentSession(const LocalImSdk *client, const QString &userId) const
{
    return !userId.isEmpty() && m_sessions.value(userId) == client;
}

ImSdkResult<void> LocalImService::setSelfInfo(const QString &userId, const QString &nickName, const QString &faceUrl)
{
    auto &account = m_accounts[userId];
    account.nickName = nickName;
    account.faceUrl = faceUrl;
    const ImSdkUserFullInfo info{userId, nickName, faceUrl};
    post(userId, [info](LocalImSdk &sdk) { sdk.listeners().dispatchConnection([&](ImSdkConnectionListener &l) { l.onSelfInfoUpdated(info); }); });
    return {};
}

QList<ImSdkUserFullInfo> LocalImService::usersInfo(const QStringList &userIds) const
{
    QList<ImSdkUserFullInfo> infos;
    // Unknown users are left out, so three ids can give two cards; match them by userId, not by
    // position.
    for (const auto &id : userIds)
        if (const auto found = m_accounts.constFind(id); found != m_accounts.constEnd())
            infos.append({found->userId, found->nickName, found->faceUrl});
    return infos;
}

std::optional<ImSdkReceiveOpt> LocalImService::c2cReceiveOpt(const QString &userId, const QString &peerId) const
{
    const auto account = m_accounts.constFind(userId);
    if (account == m_accounts.constEnd() || !account->receiveOpts.contains(peerId))
        return std::nullopt;
    return static_cast<ImSdkReceiveOpt>(account->receiveOpts.value(peerId));
}

ImSdkResult<void> LocalImService::setReceiveOpt(const QString &userId, const QStringList &peerIds, ImSdkReceiveOpt opt)
{
    if (peerIds.isEmpty())
        return localImFailure(ImSdkCode::kInvalidParameters, QStringLiteral("no user"));
    for (const auto &peer : peerIds)
        m_accounts[userId].receiveOpts.insert(peer, static_cast<int>(opt));
    return {};
}

// Presence.

int LocalImService::statusOf(const QString &userId) const
{
    // An account without a session is UnLoggedIn; Unknown is kept for ids that have no account.
    if (!m_accounts.contains(userId))
        return static_cast<int>(ImSdkUserStatusType::Unknown);
    return static_cast<int>(m_sessions.value(userId) ? ImSdkUserStatusType::Online : ImSdkUserStatusType::UnLoggedIn);
}

QList<ImSdkUserStatus> LocalImService::userStatus(const QStringList &userIds) const
{
    QList<ImSdkUserStatus> statuses;
    for (const auto &id : userIds)
        statuses.append({id, statusOf(id), {}});
    return statuses;
}

ImSdkResult<void> LocalImService::subscribeStatus(const QString &userId, const QStringList &targets, bool subscribe)
{
    if (targets.isEmpty())
        return localImFailure(ImSdkCode::kInvalidParameters, QStringLiteral("no user"));
    auto &subscriptions = m_accounts[userId].statusSubscriptions;
    for (const auto &target : targets) {
        if (subscribe)
            subscriptions.insert(target);
        else
            subscriptions.remove(target);
    }
    return {};
}

void LocalImService::pushStatus(const QString &userId)
{
    // The status is read now and the same copy goes to every subscriber, so the session table must
    // be changed before this is called.
    const QList<ImSdkUserStatus> statuses{{userId, statusOf(userId), {}}};
    for (const auto &account : std::as_const(m_accounts))
        if (account.userId != userId && account.statusSubscriptions.contains(userId))
            post(account.userId, [statuses](LocalImSdk &sdk) {
                sdk.listeners().dispatchUserStatus([&](ImSdkUserStatusListener &l) { l.onUserStatusChanged(statuses); });
            });
}

// Conversations.

ImSdkResult<ImSdkConversationPage> LocalImService::conversationPage(const QString &userId, const QString &nextSeq) const
{
    bool ok = false;
    // nextSeq is a position in the sorted list, written as text: 0 for the first page. Text that
    // is no number and negative positions are refused.
    const qint64 offset = nextSeq.trimmed().toLongLong(&ok);
    if (!ok || offset < 0)
        return {ImSdkCode::kInvalidParameters, QStringLiteral("bad next seq"), {}};
    QList<ImSdkConversation> all;
    const auto states = m_conversations.value(userId);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (!it->deleted)
            if (auto conversation = conversationFor(userId, it.key()))
                all.append(*conversation);
    // Pinned conversations come first, and within each part the latest touched leads, since
    // touchConversation() gives out rising order keys.
    std::sort(all.begin(), all.end(), [](const ImSdkConversation &a, const ImSdkConversation &b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        return a.orderKey > b.orderKey;
    });
    ImSdkConversationPage page;
    // With 45 conversations and a page size of 20, position 20 gives entries 20 to 39 and nextSeq
    // 40; position 40 gives entries 40 to 44, isFinished and nextSeq 0. A position past the end
    // gives an empty last page, because the loop does not start.
    const qint64 end = qMin<qint64>(all.size(), offset + m_conversationPageSize);
    for (qint64 i = offset; i < end; ++i)
        page.conversationList.append(all.at(i));
    page.isFinished = end >= all.size();
    page.nextSeq = QString::number(page.isFinished ? 0 : end);
    return {0, {}, page};
}

ImSdkResult<QList<ImSdkConversationOperationResult>> LocalImService::deleteConversations(
    const QString &userId, const QStringList &ids)
{
    if (ids.isEmpty())
        return {ImSdkCode::kInvalidParameters, QStringLiteral("no conversation"), {}};
    const qint64 unreadBefore = totalUnread(userId);
    QList<ImSdkConversationOperationResult> results;
    QStringList deleted;
    auto &states = m_conversations[userId];
    for (const auto &id : ids) {
        const auto state = states.find(id);
        if (state == states.end() || state->deleted) {
            results.append({id, ImSdkCode::kConversationNotFound, QStringLiteral("conversation not found")});
            continue;
        }
        // The entry is marked, not erased, so it keeps its pin and touchConversation() can bring
        // it back. Unread count and mentions are cleared so that it does not come back with old
        // ones. The messages in the thread stay.
        state->deleted = true;
        state->unread = 0;
        state->atInfos.clear();
        deleted.append(id);
        results.append({id, 0, {}});
    }
    const qint64 unreadAfter = totalUnread(userId);
    if (!deleted.isEmpty())
        post(userId, [deleted, unreadBefore, unreadAfter](LocalImSdk &sdk) {
            sdk.listeners().dispatchConversation([&](ImSdkConversationListener &l) {
                l.onConversationDeleted(deleted);
                if (unreadBefore != unreadAfter)
                    l.onTotalUnreadMessageCountChanged(unreadAfter);
            });
        });
    return {0, {}, results};
}

ImSdkResult<void> LocalImService::pinConversation(const QString &userId, const QString &conversationId, bool pinned)
{
    auto &states = m_conversations[userId];
    const auto state = states.find(conversationId);
    if (state == states.end() || state->deleted)
        return localImFailure(ImSdkCode::kConversationNotFound, QStringLiteral("conversation not found"));
    state->pinned = pinned;
    // Pinning leaves the unread count alone, so the total handed in equals the one after, and
    // listeners hear only of the changed conversation. The order key stays too, so an unpinned
    // conversation returns to its old place among the others.
    pushConversation(userId, conversationId, false, totalUnread(userId));
    return {};
}

ImSdkResult<void> LocalImService::clearUnread(const QString &userId, const QString &conversationId)
{
    auto &states = m_conversations[userId];
    const auto state = states.find(conversationId);
    if (state == states.end())
        return localImFailure(ImSdkCode::kConversationNotFound, QStringLiteral("conversation not found"));
    const qint64 unreadBefore = totalUnread(userId);
    state->unread = 0;
    state->atInfos.clear();
    pushConversation(userId, conversationId, false, unreadBefore);
    if (conversationId.startsWith(QLatin1String("c2c_"))) {
        const QString peer = conversationId.mid(4);
        auto &thread = m_threads[c2cThreadKey(userId, peer)];
        // peerRead is set from the sender's side: the messages written by the peer have now been
        // read by this user.
        for (auto &stored : thread.messages)
            if (stored.message.sender == peer)
                stored.peerRead = true;
        const QList<ImSdkC2cReadReceipt> receipts{{userId, m_clock.now().toMillis() / 1000}};
        post(peer, [receipts](LocalImSdk &sdk) {
            sdk.listeners().dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onRecvC2cReadReceipt(receipts); });
        });
    }
    return {};
}

qint64 LocalImService::totalUnread(const QString &userId) const
{
    qint64 total = 0;
    for (const auto &state : m_conversations.value(userId))
        if (!state.deleted)
            total += state.unread;
    return total;
}

std::optional<ImSdkConversation> LocalImService::conversationFor(const QString &userId, const QString &conversationId) const
{
    const auto states = m_conversations.constFind(userId);
    // No value comes back only when the user has no entry for the conversation. One marked deleted
    // is still built, so conversationPage() filters those itself.
    if (states == m_conversations.constEnd() || !states->contains(conversationId))
        return std::nullopt;
    const auto &state = states->value(conversationId);
    ImSdkConversation conversation;
    conversation.conversationId = conversationId;
    conversation.unreadCount = state.unread;
    conversation.isPinned = state.pinned;
    conversation.orderKey = state.orderKey;
    conversation.groupAtInfoList = state.atInfos;
    QString threadKey;
    if (conversationId.startsWith(QLatin1String("c2c_"))) {
        conversation.type = static_cast<int>(ImSdkConversationType::C2c);
        conversation.userId = conversationId.mid(4);
        const auto peer = m_accounts.value(conversation.userId);
        conversation.showName = peer.nickName;
        conversation.faceUrl = peer.faceUrl;
        threadKey = c2cThreadKey(userId, conversation.userId);
    } else {
        conversation.type = static_cast<int>(ImSdkConversationType::Group);
        // Every id without the c2c_ prefix is taken for a group's, with the group id starting
        // after six characters. A group that is no longer found leaves name and picture empty.
        conversation.groupId = conversationId.mid(6);
        if (const auto *group = m_groups.find(conversation.groupId)) {
            conversation.showName = group->name;
            conversation.faceUrl = group->faceUrl;
        }
        threadKey = groupThreadKey(conversation.groupId);
    }
    const auto thread = m_threads.constFind(threadKey);
    if (thread != m_threads.constEnd() && !thread->messages.isEmpty())
        conversation.lastMessage = viewFor(thread->messages.constLast(), userId);
    return conversation;
}

void LocalImService::touchConversation(const QString &userId, const QString &conversationId)
{
    // Creates the state on first contact. The new order key is higher than those given before, so
    // the conversation moves to the top of its part of the list; a deleted one is shown again.
    auto &state = m_conversations[userId][conversationId];
    state.deleted = false;
    state.orderKey = ++m_counter;
}

void LocalImService::pushConversation(const QString &userId, const QString &conversationId, bool isNew, qint64 unreadBefore)
{
    // The conversation and the new total are copied now, so listeners get the state of this moment
    // even if more changes follow before the turn comes. unreadBefore must come from before the
    // caller's change, or a changed total is not reported.
    const auto conversation = conversationFor(userId, conversationId);
    if (!conversation)
        return;
    const qint64 unreadAfter = totalUnread(userId);
    const QList<ImSdkConversation> list{*conversation};
    post(userId, [list, isNew, unreadBefore, unreadAfter](LocalImSdk &sdk) {
        sdk.listeners().dispatchConversation([&](ImSdkConversationListener &l) {
            if (isNew)
                l.onNewConversation(list);
            else
                l.onConversationChanged(list);
            if (unreadBefore != unreadAfter)
                l.onTotalUnreadMessageCountChanged(unreadAfter);
        });
    });
}

void LocalImService::post(const QString &userId, std::function<void(LocalImSdk &)> fn)
{
    // Without a session the push is lost, not kept for the next login.
    const QPointer<LocalImSdk> client = m_sessions.value(userId);
    if (!client)
        return;
    // Delivered on a later turn, so no listener runs inside the service method that caused the
    // push. Qt drops the call if the client is destroyed first.
    QTimer::singleShot(0, client, [client, userId, fn = std::move(fn)]() {
        // A push to a session that ended meanwhile is not heard (a kick is sent to the old client).
        if (client)
            fn(*client);
    });
}

// Groups: created by a client, managed by the platform, their members told of every change.

ImSdkResult<QString> LocalImService::createGroup(const QString &userId, const ImSdkCreateGroupParams &params)
{
    if (params.groupType.trimmed().isEmpty() || params.groupName.trimmed().isEmpty())
        return {ImSdkCode::kInvalidParameters, QStringLiteral("group type and name are required"), {}};
    // With the counter at 6 the group is called @LG#7; an id chosen by the creator is used as it
    // is.
    const QString groupId = params.groupId.isEmpty() ? QStringLiteral("@LG#%1").arg(++m_counter) : params.groupId;
    if (m_groups.contains(groupId))
        return {ImSdkCode::kGroupIdInUse, QStringLiteral("group id in use"), {}};
    // All members are checked before anything is created, so one unknown id leaves no half-made
    // group.
    for (const auto &member : params.memberList)
        if (!m_accounts.contains(member.userId))
            return {ImSdkCode::kInvalidParameters, QStringLiteral("unknown member"), {}};
    const LocalImGroupRoster::Group &group = m_groups.create(
        {groupId, params.groupType, params.groupName, params.introduction, params.faceUrl.value_or(QString()), {}},
        userId, params.memberList);
    QList<ImSdkGroupMemberInfo> invited;
    for (const auto &member : std::as_const(group.members))
        if (member.userId != userId)
            invited.append(memberInfo(member.userId, groupId));
    // The members learn of the group from its first message, a tips notice of who was invited.
    ImSdkMessage tips;
    tips.groupId = groupId;
    tips.elemType = static_cast<int>(ImSdkElemType::GroupTips);
    tips.groupTipsElem = ImSdkGroupTipsElem{static_cast<int>(ImSdkGroupTipsType::Invite), groupId, memberInfo(userId, groupId), invited, {}};
    const auto &stored = store(tips, userId);
    fanOut(stored, userId, true);
    return {0, {}, groupId};
}

QStringList LocalImService::groupMemberIds(const QString &groupId) const
{
    return m_groups.memberIds(groupId);
}

void LocalImService::notifyGroup(const QString &groupId, const std::function<void(LocalImSdk &)> &fn, const QStringList &extra)
{
    QStringList ids = groupMemberIds(groupId) + extra;
    ids.removeDuplicates();
    for (const auto &id : ids)
        post(id, fn);
}

bool LocalImService::quitGroup(const QString &groupId, const QString &userId)
{
    if (!m_groups.quit(groupId, userId))
        return false;
    const ImSdkGroupMemberInfo leaver = memberInfo(userId);
    // The leaver is told separately, because notifyGroup() reads the roster after the quit; the
    // others hear onMemberLeave instead.
    post(userId, [groupId](LocalImSdk &sdk) { sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onQuitFromGroup(groupId); }); });
    notifyGroup(groupId, [groupId, leaver](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onMemberLeave(groupId, leaver); });
    });
    return true;
}

bool LocalImService::kickGroupMembers(const QString &groupId, const QString &opUserId, const QStringList &userIds)
{
    // The kicked members' name cards are read before they leave.
    QList<ImSdkGroupMemberInfo> kicked;
    // Role 0 stands for someone outside the group. Such ids and the operator are left out of the
    // list.
    if (m_groups.role(groupId, opUserId) >= static_cast<int>(ImSdkGroupMemberRole::Admin))
        for (const auto &id : userIds)
            if (id != opUserId && m_groups.role(groupId, id) != 0)
                kicked.append(memberInfo(id, groupId));
    if (m_groups.kick(groupId, opUserId, userIds).isEmpty())
        return false;
    const ImSdkGroupMemberInfo op = memberInfo(opUserId, groupId);
    // The roster no longer holds the kicked, so they are added by hand and hear of it as well.
    notifyGroup(groupId, [groupId, op, kicked](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onMemberKicked(groupId, op, kicked); });
    }, userIds);
    return true;
}

bool LocalImService::dismissGroup(const QString &groupId, const QString &opUserId)
{
    // The role is checked here because the notice goes out before the roster gets to decide.
    if (m_groups.role(groupId, opUserId) != static_cast<int>(ImSdkGroupMemberRole::Owner))
        return false;
    // Every member hears of it before the group is gone.
    const ImSdkGroupMemberInfo op = memberInfo(opUserId, groupId);
    // The ids of the recipients are gathered at once though delivery comes later, so the dismissal
    // that follows costs nobody the notice.
    notifyGroup(groupId, [groupId, op](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onGroupDismissed(groupId, op); });
    });
    m_groups.dismiss(groupId, opUserId);
    return true;
}

bool LocalImService::setGroupAdministrator(const QString &groupId, const QString &opUserId, const QString &userId, bool admin)
{
    if (!m_groups.setAdministrator(groupId, opUserId, userId, admin))
        return false;
    const ImSdkGroupMemberInfo op = memberInfo(opUserId, groupId);
    // Read after the change, unlike the cards in kickGroupMembers(), which have to be read before
    // it.
    const QList<ImSdkGroupMemberInfo> changed{memberInfo(userId, groupId)};
    notifyGroup(groupId, [groupId, op, changed, admin](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) {
            if (admin)
                l.onGrantAdministrator(groupId, op, changed);
            else
                l.onRevokeAdministrator(groupId, op, changed);
        });
    });
    return true;
}

bool LocalImService::transferGroupOwner(const QString &groupId, const QString &opUserId, const QString &newOwnerId)
{
    if (!m_groups.transferOwner(groupId, opUserId, newOwnerId))
        return false;
    // A transfer is told as a change of group info, with the new owner's id as the value.
    const QList<ImSdkGroupChangeInfo> changes{{kImSdkGroupChangeOwner, newOwnerId}};
    notifyGroup(groupId, [groupId, changes](LocalImSdk &sdk) {
        sdk.listeners().dispatchGroup([&](ImSdkGroupListener &l) { l.onGroupInfoChanged(groupId, changes); });
    });
    return true;
}
