/*
 * Takes groups the user has left or dissolved out of the conversation list, and brings them back
 * when a rejoin is confirmed. leaveGroup and dissolveGroup wait for the server, then hide the
 * group through a record in m_leftGroups and clean the chat service's list in the background.
 * Groups whose access ended in another way come in through onGroupAccessChanged and are removed
 * from that list too. restoreRejoinedGroups lifts the hiding once fetched group details show the
 * user as a member again.
 */
#include "viewmodels/messages/im_conversation_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "models/chat/chat_group_detail.h"
#include "services/im/im_chat_client.h"
#include "stores/groups/group_access_providers.h"
#include "utils/text.h"

#include <QtGlobal>

// An empty result means the session changed while the request ran: the request went through, but
// nothing was hidden here. A failed request throws before hideEndedGroup, so the group stays
// listed.
QCoro::Task<std::optional<Json>> ImConversationsController::leaveGroup(ChatGroupDetail group)
{
    const QPointer<ImConversationsController> self(this);
    const ImConversationSessionScope scope = currentScope();
    const std::shared_ptr<ChatGroupRepository> repository = m_ref.read(chatGroupRepositoryProvider);
    auto leaving = repository->setMembership(group.id, false);
    Json response = co_await std::move(leaving);
    if (!stillCurrent(self, scope))
        co_return std::nullopt;
    hideEndedGroup(group, scope);
    co_return response;
}

QCoro::Task<bool> ImConversationsController::dissolveGroup(
    ChatGroupDetail group, QString confirmationToken, QString idempotencyKey)
{
    const QPointer<ImConversationsController> self(this);
    const ImConversationSessionScope scope = currentScope();
    const std::shared_ptr<ChatGroupRepository> repository = m_ref.read(chatGroupRepositoryProvider);
    auto dissolving = repository->dissolveGroup(group.id, confirmationToken, idempotencyKey);
    co_await std::move(dissolving);
    if (!stillCurrent(self, scope))
        co_return false;
    // The false is canRejoin: restoreRejoinedGroups passes over such a record, so a dissolved
    // group is not checked for a rejoin.
    hideEndedGroup(group, scope, false);
    co_return true;
}

QCoro::Task<void> ImConversationsController::synchronizeGroupMemberships()
{
    if (m_disposed || !m_ref.mounted())
        co_return;
    QStringList ids;
    if (const std::optional<List> list = currentList()) {
        for (const ImConversation &conversation : *list) {
            if (conversation.key.kind == ImConversationKind::Group)
                ids.append(conversation.key.targetId);
        }
    }
    const std::shared_ptr<GroupAccessStore> access = m_ref.read(groupAccessProvider.notifier());
    auto syncing = access->synchronizeMemberships(ids);
    co_await std::move(syncing);
}

void ImConversationsController::hideEndedGroup(
    const ChatGroupDetail &group, const ImConversationSessionScope &scope, bool canRejoin)
{
    const QString chatGroupId = Text::trim(group.providerGroupId.value_or(QString()));
    if (chatGroupId.isEmpty())
        return;
    const QString key = ImConversationKey::group(chatGroupId).value();
    auto leftGroup = std::make_shared<LeftGroup>(LeftGroup { group.id, chatGroupId, canRejoin, true, false });
    // The record must be in place before end() is called. onGroupAccessChanged skips groups found
    // in m_leftGroups; without the record, removeEndedGroupFromSdk could remove the same
    // conversation a second time.
    m_leftGroups.insert(key, leftGroup);
    m_ref.read(groupAccessProvider.notifier())->end(chatGroupId, !canRejoin);
    m_restoredGroupKeys.remove(key);
    m_recalledSummaries.remove(key);
    if (const std::optional<List> list = currentList())
        replaceValue(removeImConversations(*list, { ImConversationKey::group(chatGroupId) }));
    fireAndForget(cleanUpLeftGroup(key, leftGroup, scope), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConversationsController::cleanUpLeftGroup(
    QString key, std::shared_ptr<LeftGroup> leftGroup, ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImChatClient> client = m_client;
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        // Compares the record and not just the key: leaving the same group again puts a new record
        // under the key, and this older clean-up must then do nothing.
        if (stillCurrent(self, scope) && self->m_leftGroups.value(key) == leftGroup) {
            auto removing = client->removeConversationFromList(ImConversationKey::group(leftGroup->providerGroupId));
            co_await std::move(removing);
        }
    } catch (...) {
        // the conversation stays hidden here; a later load tries again
    }
    leftGroup->cleanupRunning = false;
    if (!leftGroup->refreshAfterCleanup || !self)
        co_return;
    // refresh() would only join a run in progress, and that run may have passed over this group
    // because its clean-up was still going. Waiting for it first allows a new run that checks the
    // rejoin again.
    if (self->m_refreshInFlight) {
        auto waiting = self->m_refreshInFlight->run->wait();
        co_await std::move(waiting);
    }
    if (!stillCurrent(self, scope) || self->m_leftGroups.value(key) != leftGroup)
        co_return;
    auto refreshing = self->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> ImConversationsController::removeEndedGroupFromSdk(
    QString groupId, GroupAccessEndRef end, ImConversationSessionScope scope)
{
    // Without a record there is no ended access to act on. The two lists hold endings already
    // removed and endings in progress, so one ending is not sent twice.
    if (!end || m_removedEndedGroups.contains(end) || m_endedGroupRemovals.contains(end))
        co_return;
    m_endedGroupRemovals.append(end);
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImChatClient> client = m_client;
    // Reads through self, so it may be called only after stillCurrent has passed; the order of the
    // && conditions below sees to that.
    const auto stillHeld
        = [&self, &groupId, &end] { return self->m_ref.read(groupAccessProvider).entry(groupId) == end; };
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        if (stillCurrent(self, scope) && stillHeld()) {
            auto removing = client->removeConversationFromList(ImConversationKey::group(groupId));
            co_await std::move(removing);
            // Asked again because the group's record may have been replaced during the removal;
            // this ending is then not noted as done.
            if (stillCurrent(self, scope) && stillHeld())
                self->m_removedEndedGroups.append(end);
        }
    } catch (...) {
        // tried again the next time a load or the listener sees this record
    }
    if (self)
        self->m_endedGroupRemovals.removeAll(end);
}

void ImConversationsController::onGroupAccessChanged(
    const std::optional<GroupAccessState> &previous, const GroupAccessState &next)
{
    const ImConversationSessionScope scope = currentScope();
    if (!isCurrent(scope))
        return;
    if (const std::optional<List> list = currentList())
        replaceValue(withoutLeftGroups(*list));
    for (const GroupAccessState::Entry &entry : next.entries()) {
        // Entries carried over unchanged are skipped. With no previous state there is nothing to
        // compare with, so the entries count as new.
        const GroupAccessEndRef before = previous ? previous->entry(entry.first) : nullptr;
        if (before == entry.second || m_leftGroups.contains(ImConversationKey::group(entry.first).value()))
            continue;
        fireAndForget(removeEndedGroupFromSdk(entry.first, entry.second, scope), [](std::exception_ptr) {});
    }
}

QCoro::Task<void> ImConversationsController::restoreRejoinedGroups(List list, ImConversationSessionScope scope)
{
    if (m_leftGroups.isEmpty())
        co_return;
    QSet<QString> listed;
    for (const ImConversation &conversation : list)
        listed.insert(conversation.key.value());
    QList<QPair<QString, std::shared_ptr<LeftGroup>>> candidates;
    // Candidates are copied out before the checks start, since restoreRejoinedGroup removes
    // entries from m_leftGroups and would upset this iteration.
    for (auto it = m_leftGroups.cbegin(); it != m_leftGroups.cend(); ++it) {
        if (it.value()->canRejoin && listed.contains(it.key()))
            candidates.append({ it.key(), it.value() });
    }
    // All side by side: each check re-reads its own record after its wait.
    QList<std::shared_ptr<SharedTask<void>>> checks;
    for (const auto &[key, leftGroup] : candidates)
        checks.append(std::make_shared<SharedTask<void>>(restoreRejoinedGroup(key, leftGroup, scope)));
    // Touches only locals, so it can go on even if the controller is destroyed during a wait. One
    // failed check does not stop the wait for the others.
    for (const std::shared_ptr<SharedTask<void>> &check : checks) {
        auto waiting = check->wait();
        try {
            co_await std::move(waiting);
        } catch (...) {
        }
    }
}

QCoro::Task<void> ImConversationsController::restoreRejoinedGroup(
    QString key, std::shared_ptr<LeftGroup> leftGroup, ImConversationSessionScope scope)
{
    // The running clean-up could still take the conversation off the service's list, so the check
    // is put off: cleanUpLeftGroup starts a refresh when it finds this flag.
    if (leftGroup->cleanupRunning) {
        leftGroup->refreshAfterCleanup = true;
        co_return;
    }
    const QPointer<ImConversationsController> self(this);
    // Read before the request and given to confirm() afterwards, which ties the answer to the
    // ending it was asked about and not to one recorded in the meantime.
    const GroupAccessEndRef seen = m_ref.read(groupAccessProvider).entry(leftGroup->providerGroupId);
    const std::shared_ptr<ChatGroupRepository> repository = m_ref.read(chatGroupRepositoryProvider);
    try {
        auto fetching = repository->fetchDetail(leftGroup->id, leftGroup->providerGroupId);
        const ChatGroupDetail detail = co_await std::move(fetching);
        if (!stillCurrent(self, scope) || self->m_leftGroups.value(key) != leftGroup)
            co_return;
        const bool sameGroup = detail.id == leftGroup->id
            && Text::trim(detail.providerGroupId.value_or(QString())) == leftGroup->providerGroupId;
        if (!sameGroup || !detail.isActive() || !detail.isJoined() || !detail.canEnterChat)
            co_return;
        if (self->m_ref.read(groupAccessProvider.notifier())->confirm(detail, seen)) {
            self->m_leftGroups.remove(key);
            // The removal made on leaving may still report a deletion; this mark lets handleEvent
            // skip it once.
            self->m_restoredGroupKeys.insert(key);
        }
    } catch (...) {
        // the group stays hidden
    }
}
