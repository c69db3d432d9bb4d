/*
 * Applies chat events to the conversation list and reloads or trims that list on demand.
 * handleEvent turns an event into an edit of the current list, a refresh, or both; updates and
 * deletions that arrive before a list exists lead to a refresh instead. Refreshes, relationship
 * checks and removals run as shared tasks, so a second request for the same job waits on the
 * running one or is dropped. A job keeps the session scope it began with and checks it again after
 * waiting, because the controller may be gone or the session switched by then.
 */
#include "viewmodels/messages/im_conversation_view_model.h"

#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "models/common/cursor_page.h"
#include "models/im/im_client_exception.h"
#include "platform/logging/named_log.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "stores/friends/friend_list_providers.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_load_failure.h"

#include <type_traits>

namespace {

const QString kImConvRecalledSummary = QStringLiteral("消息已撤回");
const QString kImConvInvalidConversation = QStringLiteral("会话信息无效，请刷新后重试");

ImConversation imConvWithRecalledSummary(ImConversation conversation)
{
    conversation.lastMessageText = kImConvRecalledSummary;
    conversation.hasUnreadMention = false;
    return conversation;
}

} // namespace

void ImConversationsController::handleEvent(const ImEvent &event, const ImConversationSessionScope &scope)
{
    if (!isCurrent(scope))
        return;
    // The branch is chosen at compile time and there is no final else, so a new kind added to
    // ImEvent compiles and is silently ignored until it gets a branch here. A return inside the
    // lambda ends only the visit.
    std::visit(
        [this, &scope](const auto &payload) {
            using Kind = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Kind, ImGroupGovernanceChanged>) {
                fireAndForget(m_governance->refresh(payload.groupId, scope), [](std::exception_ptr) {});
            } else if constexpr (std::is_same_v<Kind, ImConversationUpdated>) {
                const std::optional<List> list = currentList();
                if (!list) {
                    fireAndForget(refresh());
                    return;
                }
                QList<ImConversationKey> keys;
                keys.reserve(payload.conversations.size());
                for (const ImConversation &conversation : payload.conversations)
                    keys.append(conversation.key);
                replaceValue(mergeImConversations(
                                 *list, protectRecalledSummaries(withoutGuards(withoutLeftGroups(payload.conversations)))),
                    std::move(keys));
                // An update for a group in m_leftGroups may mean the user has rejoined, which the
                // merge cannot decide. One refresh covers the whole batch, hence the break.
                for (const ImConversation &conversation : payload.conversations) {
                    if (m_leftGroups.contains(conversation.key.value())) {
                        fireAndForget(refresh());
                        break;
                    }
                }
            } else if constexpr (std::is_same_v<Kind, ImConversationsDeleted>) {
                QList<ImConversationKey> remaining;
                bool skipped = false;
                for (const ImConversationKey &key : payload.keys) {
                    // A key is put in m_restoredGroupKeys when a rejoined group is shown again,
                    // and the removal made on leaving may report its deletion only now. remove()
                    // uses up the mark: the first deletion event for the key is skipped, a second
                    // one deletes as usual.
                    if (m_restoredGroupKeys.remove(key.value())) {
                        skipped = true;
                        continue;
                    }
                    m_recalledSummaries.remove(key.value());
                    remaining.append(key);
                }
                const std::optional<List> list = currentList();
                if (!list) {
                    fireAndForget(refresh());
                    return;
                }
                replaceValue(removeImConversations(*list, remaining), remaining);
                if (skipped)
                    fireAndForget(refresh());
            } else if constexpr (std::is_same_v<Kind, ImMessageRecalled>) {
                if (payload.conversationKey && !Text::isBlank(payload.conversationKey->targetId))
                    protectRecalledConversation(*payload.conversationKey, payload.sentAt);
            } else if constexpr (std::is_same_v<Kind, ImMessageReceived>) {
                // Must come before the refresh: a protection left in place could put the recalled
                // text over the newer message.
                releaseProtectionForNewerMessage(payload.message);
                refreshRelationshipForUnknownInboundC2c(payload.message, scope);
                fireAndForget(refresh());
            } else if constexpr (std::is_same_v<Kind, ImConversationSyncRequested>) {
                fireAndForget(refresh());
            }
        },
        event);
}

// Hands out a wait on a shared run, so callers in the same scope get one load between them. A run
// for another scope is not joined; a new one takes its place in m_refreshInFlight.
QCoro::Task<void> ImConversationsController::refresh()
{
    const ImConversationSessionScope scope = currentScope();
    if (m_refreshInFlight && m_refreshInFlight->scope == scope)
        return m_refreshInFlight->run->wait();
    auto shared = std::make_shared<SharedTask<void>>(runRefresh(scope));
    m_refreshInFlight = ScopedRun { scope, shared };
    forgetWhenDone(shared, [](ImConversationsController &owner, const std::shared_ptr<SharedTask<void>> &run) {
        // A finished run clears the slot only while it still owns it, as a run for a later scope
        // may have taken over.
        if (owner.m_refreshInFlight && owner.m_refreshInFlight->run == run)
            owner.m_refreshInFlight.reset();
    });
    return shared->wait();
}

// Connects, synchronizes the guards if needed, then loads. Exceptions from these steps end here,
// so whoever waits on refresh learns of a failure from the state, not from the wait.
QCoro::Task<void> ImConversationsController::runRefresh(ImConversationSessionScope scope)
{
    if (!isCurrent(scope))
        co_return;
    const QPointer<ImConversationsController> self(this);
    setState(AsyncValue<List>::loading(state()));
    std::exception_ptr failure;
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        if (!stillCurrent(self, scope))
            co_return;
        if (!m_guards->isSynchronized()) {
            // A failed guard sync does not hold back the list; the filter below then works with
            // the guards known so far.
            try {
                auto syncing = synchronizeC2cGuards(scope);
                co_await std::move(syncing);
            } catch (...) {
            }
            if (!stillCurrent(self, scope))
                co_return;
        }
        auto loading = load(scope);
        const List list = co_await std::move(loading);
        if (stillCurrent(self, scope))
            setList(withoutGuards(withoutLeftGroups(list)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    NamedLog::imConversations().line(
        QStringLiteral("IM conversations refresh failed: ") + imConversationLoadFailureSummary(failure));
    // The failure is logged whatever the session, but only a run that is still current may change
    // the state. The earlier state is carried into the error.
    if (stillCurrent(self, scope))
        setState(AsyncValue<List>::error(failure).copyWithPrevious(state()));
}

// Guards, group memberships and friends are renewed first, so that the closing refresh works from
// their new state. A failed guard sync or friend reload is passed over and the refresh still runs.
QCoro::Task<void> ImConversationsController::resyncGuardsThenRefresh(ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    try {
        auto syncing = synchronizeC2cGuards(scope);
        co_await std::move(syncing);
    } catch (...) {
    }
    if (!stillCurrent(self, scope))
        co_return;
    auto memberships = synchronizeGroupMemberships();
    co_await std::move(memberships);
    if (!stillCurrent(self, scope))
        co_return;
    try {
        auto friends = reloadFriends();
        co_await std::move(friends);
    } catch (...) {
    }
    if (!stillCurrent(self, scope))
        co_return;
    auto refreshing = refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> ImConversationsController::reloadFriends()
{
    ProviderContainer &container = m_ref.container();
    container.invalidate(friendsProvider);
    auto loading = container.future(friendsProvider);
    co_await std::move(loading);
}

void ImConversationsController::protectRecalledConversation(const ImConversationKey &key, std::optional<Instant> sentAt)
{
    // Recorded even when no list is loaded, so that a conversation arriving in a later update
    // still gets the recalled text through protectRecalledSummaries.
    m_recalledSummaries.insert(key.value(), RecalledSummaryProtection { sentAt });
    const std::optional<List> list = currentList();
    if (!list)
        return;
    List next;
    for (const ImConversation &conversation : *list)
        next.append(conversation.key == key ? imConvWithRecalledSummary(conversation) : conversation);
    replaceValue(sortImConversations(next));
}

// Keeps the recalled text on a conversation until it is newer than the recalled message. If that
// message was sent at 10:00, a conversation updated at 10:00 stays covered, while one updated at
// 10:05 drops the protection and keeps its own text. If either time is missing, the protection
// stays.
ImConversationsController::List ImConversationsController::protectRecalledSummaries(const List &list)
{
    List next;
    for (const ImConversation &conversation : list) {
        const auto protection = m_recalledSummaries.constFind(conversation.key.value());
        if (protection == m_recalledSummaries.constEnd()) {
            next.append(conversation);
            continue;
        }
        if (protection->sentAt && conversation.updatedAt && *conversation.updatedAt > *protection->sentAt) {
            m_recalledSummaries.remove(conversation.key.value());
            next.append(conversation);
            continue;
        }
        next.append(imConvWithRecalledSummary(conversation));
    }
    return sortImConversations(next);
}

void ImConversationsController::releaseProtectionForNewerMessage(const ImMessage &message)
{
    const auto protection = m_recalledSummaries.constFind(message.conversationKey.value());
    if (protection == m_recalledSummaries.constEnd())
        return;
    // Equal times do not release, since the event may be for the recalled message itself. Without
    // a recorded time, any message received in the conversation releases the protection.
    if (protection->sentAt && !(message.sentAt > *protection->sentAt))
        return;
    m_recalledSummaries.remove(message.conversationKey.value());
}

// Checks the relationship again when an incoming C2C message does not fit what is known: the
// sender is not among the loaded friends, or is there but marked as terminated. A friend list
// without a value counts as not knowing the sender.
void ImConversationsController::refreshRelationshipForUnknownInboundC2c(
    const ImMessage &message, const ImConversationSessionScope &scope)
{
    if (message.isMine || message.conversationKey.kind != ImConversationKind::C2c)
        return;
    const QString peer = Text::trim(message.conversationKey.targetId);
    if (peer.isEmpty())
        return;
    bool friendKnown = false;
    const AsyncValue<CursorPage<FriendSummary>> friends = m_ref.container().read(friendsProvider);
    if (friends.hasValue()) {
        for (const FriendSummary &summary : friends.maybeValue()->items) {
            if (Text::trim(summary.imUserId) == peer) {
                friendKnown = true;
                break;
            }
        }
    }
    const bool terminated = m_guards->isTerminatedPeer(peer);
    if (friendKnown && !terminated)
        return;
    const QString jobKey = scope.identity() + QLatin1Char('|') + peer;
    if (m_relationshipChecksInFlight.contains(jobKey))
        return;
    auto shared = std::make_shared<SharedTask<void>>(refreshInboundC2cRelationship(scope));
    // A run that has already finished needs no entry, since there is nothing left for a second
    // request to wait for.
    if (shared->isFinished())
        return;
    m_relationshipChecksInFlight.insert(jobKey, shared);
    // Takes everything as parameters and captures nothing: parameters are kept in the coroutine
    // frame, while captures would be lost with the lambda object when this method returns.
    auto forgetting = [](QPointer<ImConversationsController> owner, std::shared_ptr<SharedTask<void>> run,
                          QString key) -> QCoro::Task<void> {
        auto waiting = run->wait();
        try {
            co_await std::move(waiting);
        } catch (...) {
        }
        if (owner && owner->m_relationshipChecksInFlight.value(key) == run)
            owner->m_relationshipChecksInFlight.remove(key);
    };
    fireAndForget(forgetting(QPointer<ImConversationsController>(this), shared, jobKey), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConversationsController::refreshInboundC2cRelationship(ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    try {
        auto syncing = synchronizeC2cGuards(scope);
        co_await std::move(syncing);
    } catch (...) {
    }
    if (!stillCurrent(self, scope))
        co_return;
    try {
        auto friends = reloadFriends();
        co_await std::move(friends);
    } catch (...) {
    }
}

void ImConversationsController::refreshLocalState()
{
    const ImConversationSessionScope scope = currentScope();
    if (!isCurrent(scope))
        return;
    if (const std::optional<List> list = currentList())
        replaceValue(withoutGuards(withoutLeftGroups(*list)));
}

// Calls for the same scope and key share one run, and a failure of that run reaches the callers
// waiting here. The clean-up helper swallows it only for its own wait.
QCoro::Task<void> ImConversationsController::removeFromList(ImConversationKey key)
{
    if (Text::isBlank(key.targetId))
        throw ImClientException(kImConvInvalidConversation, std::nullopt, ImFailureKind::Unknown);
    const ImConversationSessionScope scope = currentScope();
    const QString jobKey = scope.identity() + QLatin1Char('|') + key.value();
    if (const auto running = m_removalsInFlight.value(jobKey)) {
        auto waiting = running->wait();
        co_await std::move(waiting);
        co_return;
    }
    auto shared = std::make_shared<SharedTask<void>>(runRemoveFromList(key, scope));
    if (!shared->isFinished()) {
        m_removalsInFlight.insert(jobKey, shared);
        auto forgetting = [](QPointer<ImConversationsController> owner, std::shared_ptr<SharedTask<void>> run,
                              QString slot) -> QCoro::Task<void> {
            auto waiting = run->wait();
            try {
                co_await std::move(waiting);
            } catch (...) {
            }
            if (owner && owner->m_removalsInFlight.value(slot) == run)
                owner->m_removalsInFlight.remove(slot);
        };
        fireAndForget(forgetting(QPointer<ImConversationsController>(this), shared, jobKey), [](std::exception_ptr) {});
    }
    auto waiting = shared->wait();
    co_await std::move(waiting);
}

QCoro::Task<void> ImConversationsController::runRemoveFromList(ImConversationKey key, ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImChatClient> client = m_client;
    auto connecting = ensureConnected();
    co_await std::move(connecting);
    if (!stillCurrent(self, scope))
        co_return;
    auto removing = client->removeConversationFromList(key);
    co_await std::move(removing);
    if (!stillCurrent(self, scope))
        co_return;
    // The user's own removal cancels the rejoin mark, or handleEvent would skip the next deletion
    // event for this key. The row goes only after the service call has succeeded, so a failure
    // leaves the list as it was.
    m_restoredGroupKeys.remove(key.value());
    if (const std::optional<List> list = currentList())
        replaceValue(removeImConversations(*list, { key }));
}
