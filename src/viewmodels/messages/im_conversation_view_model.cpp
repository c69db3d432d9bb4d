/*
 * Keeps the signed-in user's conversation list in step with the chat service, and filters out
 * ended groups and blocked C2C conversations. build() subscribes to events and starts the first
 * load, which connects, syncs the C2C guards, reads the conversations, reconciles group access and
 * then filters. Later events either edit the published list in place or ask for refresh(), which
 * shares one run per scope. Session scope ties it together: work captures the scope it started in
 * and checks it again after waiting, so results of an old session are dropped. Left groups are
 * hidden locally first, then removed from the service in the background, and return only once the
 * server confirms membership.
 */
#include "viewmodels/messages/im_conversation_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "api/im/friend_summary.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "models/chat/chat_group_detail.h"
#include "models/common/cursor_page.h"
#include "models/im/im_client_exception.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/groups/group_access_providers.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_load_failure.h"

#include <QPointer>
#include <QtGlobal>

#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <type_traits>


ImConversationsController::ImConversationsController(Ref ref, std::shared_ptr<ImChatClient> client)
    : StateHolder(AsyncValue<List>::loading())
    , m_ref(std::move(ref))
    , m_client(std::move(client))
{
    // Both helpers get a scope check, so they can tell when their own waits have outlived the
    // session. The guard synchronizer also calls back after publishing, which makes the list
    // filter itself again. Passing this as parent ties their lifetime to the controller, so the
    // raw captures cannot outlive it.
    m_guards = new ImC2cGuardSynchronizer(
        m_ref, m_client, [this](const ImConversationSessionScope &scope) { return isCurrent(scope); },
        [this] { guardsPublished(); }, this);
    m_governance = new ImGroupGovernanceRefresher(
        m_ref, [this](const ImConversationSessionScope &scope) { return isCurrent(scope); }, this);
}

ImConversationsController::~ImConversationsController()
{
    // Set before the subscription is cut, so that isCurrent() is already false for whatever still
    // runs during teardown.
    m_disposed = true;
    m_eventSubscription.disconnect();
}

void ImConversationsController::build()
{
    // While this is set guardsPublished() leaves the list alone; the first load does its own
    // filtering once the guards are in.
    m_initializing = true;
    m_disposed = false;
    const ImConversationSessionScope scope = currentScope();
    // The callbacks and tasks started here can run after the controller is gone, so they hold a
    // QPointer, which then reads as null, instead of this.
    const QPointer<ImConversationsController> self(this);

    m_ref.listen(
        groupAccessProvider, [self](const std::optional<GroupAccessState> &previous, const GroupAccessState &next) {
            if (self)
                self->onGroupAccessChanged(previous, next);
        });
    // An empty m_scope differs from any scope, so the first build resets too. A repeated build for
    // the same session keeps its left groups and recalled summaries.
    if (m_scope != scope)
        resetScope(scope);

    // Dropped before subscribing again, so that a second build does not handle events twice.
    m_eventSubscription.disconnect();
    m_initialLoadFinished = false;
    // The scope is captured by value: an event that arrives after the session changed is compared
    // with the scope of this build and ignored.
    m_eventSubscription = m_client->events().subscribe(this, [self, scope](const ImEvent &event) {
        if (self)
            self->handleEvent(event, scope);
    });
    // Reacts to reconnects only. The connection made during the first load is skipped through
    // m_initialLoadFinished, because initialize() syncs the guards and loads by itself.
    m_ref.listen(imConnectionStateProvider, [self, scope](const ImConnectionState &state) {
        if (!self || state != ImConnectionState::Connected || !self->m_initialLoadFinished || !self->isCurrent(scope))
            return;
        fireAndForget(self->resyncGuardsThenRefresh(scope), [](std::exception_ptr) {});
    });
    m_ref.onDispose([self] {
        if (!self)
            return;
        self->m_disposed = true;
        self->m_eventSubscription.disconnect();
    });

    // The offline page cache is built switched off in this configuration: the list always comes from the service.
    auto building
        = [](QPointer<ImConversationsController> owner, ImConversationSessionScope started) -> QCoro::Task<void> {
        // On the next turn: the connection controller hears of a new session after this build started, and a wait
        // begun before it did would be bound to the old session's login.
        auto nextTurn = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await std::move(nextTurn);
        // The controller may have been deleted or disposed during that turn; initialize() must not
        // be called on it then.
        if (!owner || owner->m_disposed)
            co_return;
        auto loading = owner->initialize(started);
        try {
            List list = co_await std::move(loading);
            if (owner && !owner->m_disposed)
                owner->setState(AsyncValue<List>::data(std::move(list)));
        } catch (...) {
            // copyWithPrevious() carries the value of the current state over, so a list that is
            // already shown survives a failed load.
            if (owner && !owner->m_disposed)
                owner->setState(AsyncValue<List>::error(std::current_exception()).copyWithPrevious(owner->state()));
        }
    };
    // The controller and the scope go in as parameters, not captures: parameters are copied into
    // the coroutine's frame and live across its waits, while the lambda object ends with build().
    fireAndForget(building(self, scope), [](std::exception_ptr) {});
}

ImConversationSessionScope ImConversationsController::currentScope() const
{
    // Once the ref is unmounted the session store can no longer be read, so the last known scope
    // stands in, or an empty one if there never was one.
    if (!m_ref.mounted())
        return m_scope.value_or(ImConversationSessionScope {});
    return ImConversationSessionScope::fromSession(m_ref.read(sessionStoreProvider));
}

bool ImConversationsController::isCurrent(const ImConversationSessionScope &scope) const
{
    // Compares with both the stored scope and the live session, since the session can change
    // before this controller is replaced. If m_scope is A and the session is already B, neither A
    // nor B passes, and no work is applied in between.
    return !m_disposed && m_ref.mounted() && m_scope == scope && currentScope() == scope;
}

// Forgets what belongs to the former session. Running refreshes and removals need no clearing
// here: the refresh slot stores its scope, and the removal keys contain the scope's identity.
void ImConversationsController::resetScope(const ImConversationSessionScope &scope)
{
    m_scope = scope;
    m_recalledSummaries.clear();
    m_leftGroups.clear();
    m_relationshipChecksInFlight.clear();
    m_guards->reset();
}

QCoro::Task<void> ImConversationsController::ensureConnected()
{
    // The shared pointer is held in the coroutine's frame, so the connection controller stays
    // alive for the whole wait.
    const std::shared_ptr<ImConnectionController> connection = m_ref.read(imConnectionStateProvider.notifier());
    auto waiting = connection->ensureConnected();
    co_await std::move(waiting);
}

// Runs connect, guard sync and load in that order. A failed connection or load is recorded first
// and rethrown at the end, so that the flags are updated on both paths and build() can turn the
// exception into an error state.
QCoro::Task<ImConversationsController::List> ImConversationsController::initialize(ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    List result;
    std::exception_ptr failure;
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        if (stillCurrent(self, scope)) {
            try {
                // Before the load, because load() filters by the guards known at that moment. A
                // failure here does not stop the load, so groups still appear.
                auto syncing = synchronizeC2cGuards(scope);
                co_await std::move(syncing);
            } catch (...) {
                // recorded by the sync; C2C conversations stay hidden until a later sync completes
            }
            if (stillCurrent(self, scope)) {
                auto loading = load(scope);
                result = co_await std::move(loading);
            }
        }
    } catch (...) {
        failure = std::current_exception();
        NamedLog::imConversations().line(
            QStringLiteral("IM conversations initial load failed: ") + imConversationLoadFailureSummary(failure));
    }
    if (self) {
        // Set after a failure as well: from then on a reconnect triggers a resync, which is how a
        // failed first load recovers.
        self->m_initialLoadFinished = true;
        // Left set when the scope has changed, so guard updates do not touch a list that no longer
        // belongs to the session.
        if (self->isCurrent(scope))
            self->m_initializing = false;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

// Reads the list with one retry. A transient failure is followed by a pause of kReadRetryDelayMs
// (300 ms) and a second read; other failures, and any failure of the second read, reach the
// caller.
QCoro::Task<QList<ImConversation>> ImConversationsController::readConversations(ImConversationSessionScope scope)
{
    using Read = QList<ImConversation>;
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImConnectionController> connection = m_ref.read(imConnectionStateProvider.notifier());
    const std::shared_ptr<ImChatClient> client = m_client;
    // Captures the client and not the controller, so the read can finish even if the controller is
    // deleted meanwhile.
    const std::function<QCoro::Task<Read>()> operation = [client] { return client->loadConversations(); };
    bool retry = false;
    try {
        auto reading = connection->readWhenConnected<Read>(operation);
        co_return co_await std::move(reading);
    } catch (const ImClientException &error) {
        if (error.kind() != ImFailureKind::Transient)
            throw;
        // Only noted here, because C++ does not allow co_await inside a catch handler; the pause
        // and the second read follow after it.
        retry = true;
    }
    Q_ASSERT(retry);
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(kReadRetryDelayMs));
    co_await std::move(pause);
    // The empty list is no real answer. load() checks the scope again after this returns and so
    // does not go on with it.
    if (!stillCurrent(self, scope))
        co_return Read {};
    auto again = connection->readWhenConnected<Read>(operation);
    co_return co_await std::move(again);
}

// Builds the filtered list from a fresh read. The order matters: group access is reconciled first,
// rejoined groups are restored next, and the filters run last, so that they see the outcome of
// both.
QCoro::Task<ImConversationsController::List> ImConversationsController::load(ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    auto reading = readConversations(scope);
    const QList<ImConversation> list = co_await std::move(reading);
    if (!stillCurrent(self, scope))
        co_return List {};

    QStringList groupIds;
    for (const ImConversation &conversation : list) {
        if (conversation.key.kind == ImConversationKind::Group)
            groupIds.append(conversation.key.targetId);
    }
    // Reconciled with the groups just read, before the ended records are taken below; otherwise
    // this load would filter by an older access state.
    const std::shared_ptr<GroupAccessStore> access = m_ref.read(groupAccessProvider.notifier());
    auto reconciling = access->reconcile(groupIds);
    co_await std::move(reconciling);
    if (!stillCurrent(self, scope))
        co_return List {};

    // Held: the range of a for loop over a temporary's member would not keep the temporary alive.
    const GroupAccessState ended = m_ref.read(groupAccessProvider);
    for (const GroupAccessState::Entry &entry : ended.entries()) {
        // Groups in m_leftGroups are skipped because hideEndedGroup() has already started their
        // cleanup. The removals run in the background, so a slow one does not hold up the list;
        // the filter hides those groups anyway.
        if (!m_leftGroups.contains(ImConversationKey::group(entry.first).value()))
            fireAndForget(removeEndedGroupFromSdk(entry.first, entry.second, scope), [](std::exception_ptr) {});
    }

    // Awaited before filtering: a group restored here passes withoutLeftGroups() in this same load
    // instead of waiting for the next one.
    auto restoring = restoreRejoinedGroups(list, scope);
    co_await std::move(restoring);
    if (!stillCurrent(self, scope))
        co_return List {};
    // The recalled summaries are applied last, and so only to the entries that survive both
    // filters.
    co_return List(m_recalledSummaries.apply(withoutGuards(withoutLeftGroups(list))));
}

// A group can be hidden by two records: the controller's own list of left groups, looked up by the
// key's text, and the shared access store, looked up by the bare target id. Either one is enough
// to hide it. C2C conversations are not looked up in the access store.
bool ImConversationsController::keepsGroup(const ImConversation &conversation, const GroupAccessState &access) const
{
    // The key's text is made only while some group is hidden.
    if (!m_leftGroups.isEmpty() && m_leftGroups.contains(conversation.key.value()))
        return false;
    return conversation.key.kind != ImConversationKind::Group || !access.contains(conversation.key.targetId);
}

QList<ImConversation> ImConversationsController::withoutLeftGroups(const QList<ImConversation> &list) const
{
    // Read once for the whole pass, so that all entries are judged by the same state. With an
    // unmounted ref an empty state is used, and only m_leftGroups hides anything.
    const GroupAccessState access = m_ref.mounted() ? m_ref.read(groupAccessProvider) : GroupAccessState {};
    // The list itself, shared, while it keeps every entry (a live update's case).
    if (std::all_of(list.cbegin(), list.cend(),
            [this, &access](const ImConversation &conversation) { return keepsGroup(conversation, access); }))
        return list;
    QList<ImConversation> kept;
    for (const ImConversation &conversation : list) {
        if (keepsGroup(conversation, access))
            kept.append(conversation);
    }
    return kept;
}

ImConversationsController::List ImConversationsController::withoutLeftGroups(const List &list) const
{
    const GroupAccessState access = m_ref.mounted() ? m_ref.read(groupAccessProvider) : GroupAccessState {};
    return list.without([this, &access](const ImConversation &conversation) { return !keepsGroup(conversation, access); });
}

QList<ImConversation> ImConversationsController::withoutGuards(const QList<ImConversation> &list) const
{
    return m_guards->withoutGuards(list);
}

ImConversationsController::List ImConversationsController::withoutGuards(const List &list) const
{
    return list.without([this](const ImConversation &conversation) { return !m_guards->keeps(conversation); });
}

void ImConversationsController::guardsPublished()
{
    // Nothing to do before a list exists or while the first load runs, as that load filters with
    // the guards itself. The filter can only take entries out; a conversation that becomes visible
    // again needs a refresh.
    if (const std::optional<List> list = currentList(); list && !m_initializing)
        replaceValue(withoutGuards(*list));
}

QCoro::Task<void> ImConversationsController::synchronizeGuards(bool reconcile)
{
    auto syncing = synchronizeC2cGuards(currentScope(), reconcile);
    co_await std::move(syncing);
}

QCoro::Task<void> ImConversationsController::synchronizeC2cGuards(ImConversationSessionScope scope, bool reconcile)
{
    return m_guards->synchronize(std::move(scope), reconcile);
}

void ImConversationsController::markC2cTerminatedLocally(const ImConversationKey &key)
{
    // isCurrent() on the current scope is not redundant: it fails when the controller is disposed,
    // or when the session has moved on from the scope stored here.
    if (key.kind != ImConversationKind::C2c || !isCurrent(currentScope()))
        return;
    m_guards->markTerminatedLocally(key);
}

QCoro::Task<void> ImConversationsController::settlePendingGuardSync()
{
    return m_guards->settlePending();
}

// The given sync starts only after a running one has settled, so the two do not overlap. An empty
// function means just waiting, and exceptions from either step end here.
QCoro::Task<void> ImConversationsController::reconcileLocalTermination(GuardSync sync)
{
    const QPointer<ImConversationsController> self(this);
    const ImConversationSessionScope scope = currentScope();
    try {
        auto settling = settlePendingGuardSync();
        co_await std::move(settling);
        if (!stillCurrent(self, scope) || !sync)
            co_return;
        auto syncing = sync();
        co_await std::move(syncing);
    } catch (...) {
    }
}

std::optional<ImConversationsController::List> ImConversationsController::currentList() const
{
    // A loading or failed state may still carry the previous value, so a list can be present
    // during a refresh or after a failure.
    return state().maybeValue();
}

// Ends a running loading or error state, unlike replaceValue(), and so fits only a completed load.
void ImConversationsController::setList(List list)
{
    setState(AsyncValue<List>::data(std::move(list)));
}

void ImConversationsController::replaceValue(List list)
{
    // A list that shares its storage with the published one has the same entries, as when a filter
    // kept everything; listeners are then not notified for nothing.
    if (const std::optional<List> &current = state().maybeValue(); current && current->isSharedWith(list))
        return;
    const AsyncValue<List> value = AsyncValue<List>::data(std::move(list));
    // An event may change the list during a refresh. Publishing plain data then would announce the
    // refresh as finished, so the new value is wrapped in loading again; an earlier error is kept
    // in the same way.
    if (state().isLoading())
        setState(AsyncValue<List>::loading(value));
    else if (state().hasError())
        setState(AsyncValue<List>::error(state().error(), state().errorMessage()).copyWithPrevious(value));
    else
        setState(value);
}

namespace {

// Drops a finished run from the jobs keyed by what they work on, unless a newer run has taken its key since.
void forgetRun(QHash<QString, std::shared_ptr<SharedTask<void>>> &jobs, const std::shared_ptr<SharedTask<void>> &run)
{
    // Searched by run and not by key, because the cleanup callback is handed only the run that
    // ended.
    jobs.removeIf([&run](const auto &job) { return job.value() == run; });
}

} // namespace

// Waits for the run in the background and then lets clear empty its slot. The failure is ignored
// here, since whoever waits on the run itself deals with it. As a plain function pointer, clear
// cannot capture a controller that may be gone by then.
void ImConversationsController::forgetWhenDone(std::shared_ptr<SharedTask<void>> run, RunSlotClear clear)
{
    auto forgetting = [](QPointer<ImConversationsController> owner, std::shared_ptr<SharedTask<void>> finished,
                          RunSlotClear clearSlot) -> QCoro::Task<void> {
        auto waiting = finished->wait();
        try {
            co_await std::move(waiting);
        } catch (...) {
        }
        // If the controller has been deleted, its slots went with it and there is nothing to
        // clear.
        if (owner)
            clearSlot(*owner, finished);
    };
    fireAndForget(
        forgetting(QPointer<ImConversationsController>(this), std::move(run), clear), [](std::exception_ptr) {});
}

// Static, so it can be asked after a wait when the controller may no longer exist; the null check
// comes before the member call.
bool ImConversationsController::stillCurrent(
    const QPointer<ImConversationsController> &self, const ImConversationSessionScope &scope)
{
    return self && self->isCurrent(scope);
}

// Events and refresh.

void ImConversationsController::handleEvent(const ImEvent &event, const ImConversationSessionScope &scope)
{
    // Events of an earlier session, or after disposal, stop here, so the branches below may change
    // state without checking again.
    if (!isCurrent(scope))
        return;
    // Event kinds without a branch below are ignored.
    std::visit(
        [this, &scope](const auto &payload) {
            using Kind = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Kind, ImGroupGovernanceChanged>) {
                fireAndForget(m_governance->refresh(payload.groupId, scope), [](std::exception_ptr) {});
            } else if constexpr (std::is_same_v<Kind, ImConversationUpdated>) {
                const std::optional<List> list = currentList();
                if (!list) {
                    // Without a list there is nothing to merge into, so a full load takes the
                    // place of the update.
                    fireAndForget(refresh());
                    return;
                }
                // An incoming entry that a filter drops leaves the entry of its key as it was.
                const QList<ImConversation> incoming
                    = m_recalledSummaries.apply(withoutGuards(withoutLeftGroups(payload.conversations)));
                replaceValue(list->merged(incoming));
                // An update for a hidden group may mean that the user has rejoined it. The filter
                // above dropped the entry, and only a load runs the membership check that can
                // bring it back. One refresh covers all such groups, hence the break.
                for (qsizetype i = 0; !m_leftGroups.isEmpty() && i < payload.conversations.size(); ++i) {
                    if (m_leftGroups.contains(payload.conversations.at(i).key.value())) {
                        fireAndForget(refresh());
                        break;
                    }
                }
            } else if constexpr (std::is_same_v<Kind, ImConversationsDeleted>) {
                QList<ImConversationKey> remaining;
                bool skipped = false;
                for (const ImConversationKey &key : payload.keys) {
                    // The key belongs to a group that was restored after being left, so this
                    // deletion must not take it out again. For keys a and b with only a restored,
                    // b is removed from the list and the refresh below settles a.
                    if (m_leftGroups.takeRestored(key.value())) {
                        skipped = true;
                        continue;
                    }
                    // The remembered recall goes with the conversation; otherwise it would be
                    // applied again should the same key return.
                    m_recalledSummaries.forget(key.value());
                    remaining.append(key);
                }
                const std::optional<List> list = currentList();
                if (!list) {
                    fireAndForget(refresh());
                    return;
                }
                replaceValue(list->removed(remaining));
                if (skipped)
                    fireAndForget(refresh());
            } else if constexpr (std::is_same_v<Kind, ImMessageRecalled>) {
                if (payload.conversationKey && !Text::isBlank(payload.conversationKey->targetId))
                    protectRecalledConversation(*payload.conversationKey, payload.messageId, payload.sentAt);
            } else if constexpr (std::is_same_v<Kind, ImMessageReceived>) {
                // Done before the refresh, because load() applies the remembered recalls to what
                // it reads and would otherwise put the old recall over the newer message.
                m_recalledSummaries.releaseForNewer(payload.message);
                refreshRelationshipForUnknownInboundC2c(payload.message, scope);
                fireAndForget(refresh());
            } else if constexpr (std::is_same_v<Kind, ImConversationSyncRequested>) {
                fireAndForget(refresh());
            }
        },
        event);
}

// A plain function, not a coroutine: the scope is taken and the run stored before it returns, so
// later callers find the run. Three events during one load therefore share a single run, while a
// run of another scope is not joined.
QCoro::Task<void> ImConversationsController::refresh()
{
    const ImConversationSessionScope scope = currentScope();
    if (m_refreshInFlight && m_refreshInFlight->scope == scope)
        return m_refreshInFlight->run->wait();
    auto shared = std::make_shared<SharedTask<void>>(runRefresh(scope));
    m_refreshInFlight = ScopedRun { scope, shared };
    forgetWhenDone(shared, [](ImConversationsController &owner, const std::shared_ptr<SharedTask<void>> &run) {
        // Compared by run: when a run of an old scope ends late, the slot may already hold a newer
        // one, which has to stay.
        if (owner.m_refreshInFlight && owner.m_refreshInFlight->run == run)
            owner.m_refreshInFlight.reset();
    });
    return shared->wait();
}

// Does the work of refresh(). The failure is turned into the error state instead of being
// rethrown, so callers need no handler of their own.
QCoro::Task<void> ImConversationsController::runRefresh(ImConversationSessionScope scope)
{
    if (!isCurrent(scope))
        co_return;
    const QPointer<ImConversationsController> self(this);
    // Built from the current state, so the shown list remains available while the reload runs.
    setState(AsyncValue<List>::loading(state()));
    std::exception_ptr failure;
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        if (!stillCurrent(self, scope))
            co_return;
        // Makes up for a guard sync that has not succeeded yet. Once the guards are synchronized,
        // an ordinary refresh skips the step, which keeps event-driven refreshes short. If it
        // fails again, the load still goes ahead.
        if (!m_guards->isSynchronized()) {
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
        // Filtered once more with the state at the moment of publishing, so that a group or guard
        // change made by then is respected.
        if (stillCurrent(self, scope))
            setList(withoutGuards(withoutLeftGroups(list)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    NamedLog::imConversations().line(
        QStringLiteral("IM conversations refresh failed: ") + imConversationLoadFailureSummary(failure));
    // The failure is logged in any case, but only the session it belongs to gets to see the error;
    // the list shown so far is kept with it.
    if (stillCurrent(self, scope))
        setState(AsyncValue<List>::error(failure).copyWithPrevious(state()));
}

// Catches up after a reconnect. Guards, group memberships and friends come first, so the closing
// refresh works with renewed state. A failed guard sync or friend reload is swallowed, since it
// should not cost the user the refresh.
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
    // The order matters: the friend list is declared stale before its future is asked for, so that
    // the wait is for the reload and not for a value loaded earlier.
    StaleChange::publish(*container.read(entityChangeBusProvider), kFriendListKind);
    auto loading = container.future(friendsProvider);
    co_await std::move(loading);
}

void ImConversationsController::protectRecalledConversation(
    const ImConversationKey &key, const QString &messageId, std::optional<Instant> sentAt)
{
    const std::optional<List> list = currentList();
    // Points into the local list, which lives to the end of the method, so the pointer stays valid
    // even after replaceValue() publishes another one.
    const ImConversation *shown = list ? list->find(key) : nullptr;
    // Recorded even when the conversation is not shown, so that a later load or update can still
    // apply it.
    m_recalledSummaries.recall(key, messageId, sentAt, shown);
    if (shown)
        replaceValue(list->merged({ ImRecalledSummaries::withRecalledSummary(*shown) }));
}

// A message from someone who is not a known friend, or whose chat counts as ended, suggests that
// the local relationship data is out of date. This starts one background check per peer; messages
// of the user's own and group messages do not count.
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
    // While the friend list has no value the peer counts as unknown, so the check runs rather than
    // being skipped.
    if (friends.hasValue()) {
        for (const FriendSummary &summary : friends.maybeValue()->items) {
            if (Text::trim(summary.imUserId) == peer) {
                friendKnown = true;
                break;
            }
        }
    }
    const bool terminated = m_guards->isTerminatedPeer(peer);
    // Both conditions are needed: a peer still listed as a friend but marked as terminated also
    // gets a check, because the chat may have been resumed.
    if (friendKnown && !terminated)
        return;
    // With the identity u1 and the peer p7 the key is u1|p7, so the same peer under another
    // session gets a check of its own.
    const QString jobKey = scope.identity() + QLatin1Char('|') + peer;
    if (m_relationshipChecksInFlight.contains(jobKey))
        return;
    auto shared = std::make_shared<SharedTask<void>>(refreshInboundC2cRelationship(scope));
    // A run that ended without having to wait leaves nothing to join, so it is not entered.
    if (shared->isFinished())
        return;
    m_relationshipChecksInFlight.insert(jobKey, shared);
    forgetWhenDone(shared, [](ImConversationsController &owner, const std::shared_ptr<SharedTask<void>> &run) {
        forgetRun(owner.m_relationshipChecksInFlight, run);
    });
}

// The two steps are independent: the friends are reloaded even if the guard sync fails. No list
// refresh is needed at the end, because a published guard change filters the list through
// guardsPublished() and the message event asked for its own refresh.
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

QCoro::Task<void> ImConversationsController::removeFromList(ImConversationKey key)
{
    // Thrown inside a coroutine, so the caller receives it when awaiting the task.
    if (Text::isBlank(key.targetId))
        throw ImClientException(QStringLiteral("会话信息无效，请刷新后重试"), std::nullopt, ImFailureKind::Unknown);
    const ImConversationSessionScope scope = currentScope();
    const QString jobKey = scope.identity() + QLatin1Char('|') + key.value();
    // value() gives a null pointer for an unknown key. A second request for the same conversation
    // waits for the running removal instead of sending another to the service.
    if (const auto running = m_removalsInFlight.value(jobKey)) {
        auto waiting = running->wait();
        co_await std::move(waiting);
        co_return;
    }
    auto shared = std::make_shared<SharedTask<void>>(runRemoveFromList(key, scope));
    // Only a run that is still waiting is worth joining; a finished one is just awaited below for
    // its result.
    if (!shared->isFinished()) {
        m_removalsInFlight.insert(jobKey, shared);
        forgetWhenDone(shared, [](ImConversationsController &owner, const std::shared_ptr<SharedTask<void>> &run) {
            forgetRun(owner.m_removalsInFlight, run);
        });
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
    // The service comes first: if it refuses, the exception leaves before the list is touched and
    // the conversation stays visible.
    auto removing = client->removeConversationFromList(key);
    co_await std::move(removing);
    if (!stillCurrent(self, scope))
        co_return;
    // Called for its effect, not its result. A restored mark left behind would make handleEvent()
    // skip the deletion event of this key, although the user did ask for the removal.
    m_leftGroups.takeRestored(key.value());
    if (const std::optional<List> list = currentList())
        replaceValue(list->removed({ key }));
}

// Groups left or ended.

QCoro::Task<std::optional<Json>> ImConversationsController::leaveGroup(ChatGroupDetail group)
{
    const QPointer<ImConversationsController> self(this);
    const ImConversationSessionScope scope = currentScope();
    const std::shared_ptr<ChatGroupRepository> repository = m_ref.read(chatGroupRepositoryProvider);
    auto leaving = repository->setMembership(group.id, false);
    Json response = co_await std::move(leaving);
    // The server has already carried out the leave by now. An empty result says only that the
    // session changed and nothing was hidden here; a failed request throws instead.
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
    // False does not mean that the server refused, which would have thrown; the group was
    // dissolved but the session changed before it could be hidden.
    if (!stillCurrent(self, scope))
        co_return false;
    // The last argument rules out a rejoin, since a dissolved group cannot be entered again.
    hideEndedGroup(group, scope, false);
    co_return true;
}

QCoro::Task<void> ImConversationsController::synchronizeGroupMemberships()
{
    if (m_disposed || !m_ref.mounted())
        co_return;
    QStringList ids;
    if (const std::optional<List> list = currentList()) {
        // Only groups in the published list are passed on, so hidden ones are not checked here;
        // those go through restoreRejoinedGroups().
        for (const ImConversation &conversation : *list) {
            if (conversation.key.kind == ImConversationKind::Group)
                ids.append(conversation.key.targetId);
        }
    }
    const std::shared_ptr<GroupAccessStore> access = m_ref.read(groupAccessProvider.notifier());
    auto syncing = access->synchronizeMemberships(ids);
    co_await std::move(syncing);
}

// Hides the group at once and leaves the service's copy to a background task. The steps are
// ordered so that listeners reacting to the access change already find the group in m_leftGroups.
void ImConversationsController::hideEndedGroup(
    const ChatGroupDetail &group, const ImConversationSessionScope &scope, bool canRejoin)
{
    const QString chatGroupId = Text::trim(group.providerGroupId.value_or(QString()));
    // Without the provider's group id no conversation key can be formed, so nothing is hidden.
    if (chatGroupId.isEmpty())
        return;
    const QString key = ImConversationKey::group(chatGroupId).value();
    // Has to come before end() below: onGroupAccessChanged() skips groups found in m_leftGroups,
    // and without this entry it would start a second removal for the same conversation.
    const ImLeftGroups::GroupRef leftGroup = m_leftGroups.hide(key, group.id, chatGroupId, canRejoin);
    // The second argument is the reverse of canRejoin: false after leaving, true after dissolving.
    m_ref.read(groupAccessProvider.notifier())->end(chatGroupId, !canRejoin);
    m_recalledSummaries.forget(key);
    if (const std::optional<List> list = currentList())
        replaceValue(list->removed({ ImConversationKey::group(chatGroupId) }));
    fireAndForget(cleanUpLeftGroup(key, leftGroup, scope), [](std::exception_ptr) {});
}

QCoro::Task<void> ImConversationsController::cleanUpLeftGroup(
    QString key, ImLeftGroups::GroupRef leftGroup, ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImChatClient> client = m_client;
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        // The record is checked along with the scope: if the group was restored or the left groups
        // were reset during the wait, the conversation must not be deleted from the service.
        if (stillCurrent(self, scope) && self->m_leftGroups.holds(key, leftGroup)) {
            auto removing = client->removeConversationFromList(ImConversationKey::group(leftGroup->providerGroupId));
            co_await std::move(removing);
        }
    } catch (...) {
        // the conversation stays hidden here; a later load tries again
    }
    // Cleared after success, failure and a scope change alike. While it is set,
    // restoreRejoinedGroup() puts off its check, so a flag left behind would keep the group
    // hidden.
    leftGroup->cleanupRunning = false;
    // Set by restoreRejoinedGroup() when a load met this group during the cleanup; the check it
    // put off is made up for by the refresh below.
    if (!leftGroup->refreshAfterCleanup || !self)
        co_return;
    // refresh() would merely join a run in progress, and that run may have passed over the group
    // while the cleanup was going on. Waiting for its end comes first, so the check gets a run
    // that sees the cleared flag.
    if (self->m_refreshInFlight) {
        auto waiting = self->m_refreshInFlight->run->wait();
        co_await std::move(waiting);
    }
    if (!stillCurrent(self, scope) || !self->m_leftGroups.holds(key, leftGroup))
        co_return;
    auto refreshing = self->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> ImConversationsController::removeEndedGroupFromSdk(
    QString groupId, GroupAccessEndRef end, ImConversationSessionScope scope)
{
    // Both load() and the access listener can start a removal for the same record; this lets one
    // through and ends the other.
    if (!m_leftGroups.beginEndedRemoval(end))
        co_return;
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImChatClient> client = m_client;
    // Compares the record itself and not just the group id, so a group that was reopened and ended
    // again does not pass for the old end. It dereferences self, hence stillCurrent() must be
    // asked first.
    const auto stillHeld
        = [&self, &groupId, &end] { return self->m_ref.read(groupAccessProvider).entry(groupId) == end; };
    bool removed = false;
    try {
        auto connecting = ensureConnected();
        co_await std::move(connecting);
        if (stillCurrent(self, scope) && stillHeld()) {
            auto removing = client->removeConversationFromList(ImConversationKey::group(groupId));
            co_await std::move(removing);
            // Counts as removed only if the same record still stands after the wait; otherwise the
            // result says nothing about the present state of the group.
            removed = stillCurrent(self, scope) && stillHeld();
        }
    } catch (...) {
        // tried again the next time a load or the listener sees this record
    }
    // Reached after failures and scope changes too, so that the claim made by beginEndedRemoval()
    // is closed; with removed still false the record can be tried again.
    if (self)
        self->m_leftGroups.finishEndedRemoval(end, removed);
}

void ImConversationsController::onGroupAccessChanged(
    const std::optional<GroupAccessState> &previous, const GroupAccessState &next)
{
    const ImConversationSessionScope scope = currentScope();
    if (!isCurrent(scope))
        return;
    // This only takes groups out. A group whose end was withdrawn comes back with the next load,
    // which reads it from the service again.
    if (const std::optional<List> list = currentList())
        replaceValue(withoutLeftGroups(*list));
    for (const GroupAccessState::Entry &entry : next.entries()) {
        // Starts removals for new or replaced records only. If g1 had record r1 before and next
        // holds g1 with r1 and g2 with r2, g1 is skipped and g2 is removed. Without a previous
        // state every record counts as new.
        const GroupAccessEndRef before = previous ? previous->entry(entry.first) : nullptr;
        if (before == entry.second || m_leftGroups.contains(ImConversationKey::group(entry.first).value()))
            continue;
        fireAndForget(removeEndedGroupFromSdk(entry.first, entry.second, scope), [](std::exception_ptr) {});
    }
}

// Checks hidden groups that turn up in the freshly read list. A failed check leaves its own group
// hidden and does not affect the others or the load.
QCoro::Task<void> ImConversationsController::restoreRejoinedGroups(
    QList<ImConversation> list, ImConversationSessionScope scope)
{
    if (m_leftGroups.isEmpty())
        co_return;
    const QList<QPair<QString, ImLeftGroups::GroupRef>> candidates = m_leftGroups.rejoinCandidates(list);
    // All side by side: each check re-reads its own record after its wait.
    QList<std::shared_ptr<SharedTask<void>>> checks;
    // All checks are started before the first is awaited, so the load waits about as long as the
    // slowest: three of 200 ms take roughly 200 ms, not 600.
    for (const auto &[key, leftGroup] : candidates)
        checks.append(std::make_shared<SharedTask<void>>(restoreRejoinedGroup(key, leftGroup, scope)));
    for (const std::shared_ptr<SharedTask<void>> &check : checks) {
        auto waiting = check->wait();
        try {
            co_await std::move(waiting);
        } catch (...) {
        }
    }
}

// Shows a hidden group again only when the server's details prove that the user is back in it. Any
// doubt, be it a failed request, a mismatch or a newer record, leaves it hidden.
QCoro::Task<void> ImConversationsController::restoreRejoinedGroup(
    QString key, ImLeftGroups::GroupRef leftGroup, ImConversationSessionScope scope)
{
    // The running cleanup is about to delete this conversation from the service, so a decision now
    // could be overtaken. The flag asks cleanUpLeftGroup() for a refresh afterwards, and that load
    // repeats the check.
    if (leftGroup->cleanupRunning) {
        leftGroup->refreshAfterCleanup = true;
        co_return;
    }
    const QPointer<ImConversationsController> self(this);
    // Taken before the request and handed to confirm() later, so that an end recorded during the
    // wait can be told from the one this check set out to lift.
    const GroupAccessEndRef seen = m_ref.read(groupAccessProvider).entry(leftGroup->providerGroupId);
    const std::shared_ptr<ChatGroupRepository> repository = m_ref.read(chatGroupRepositoryProvider);
    try {
        auto fetching = repository->fetchDetail(leftGroup->id, leftGroup->providerGroupId);
        const ChatGroupDetail detail = co_await std::move(fetching);
        if (!stillCurrent(self, scope) || !self->m_leftGroups.holds(key, leftGroup))
            co_return;
        // Both ids must match. The provider's id is trimmed because hideEndedGroup() stored it
        // trimmed; a stray space would otherwise make the same group look different.
        const bool sameGroup = detail.id == leftGroup->id
            && Text::trim(detail.providerGroupId.value_or(QString())) == leftGroup->providerGroupId;
        if (!sameGroup || !detail.isActive() || !detail.isJoined() || !detail.canEnterChat)
            co_return;
        // The access store has to accept the return first. keepsGroup() asks both records, so
        // restoring only the local one would still leave the group hidden.
        if (self->m_ref.read(groupAccessProvider.notifier())->confirm(detail, seen)) {
            self->m_leftGroups.restore(key);
        }
    } catch (...) {
        // the group stays hidden
    }
}
