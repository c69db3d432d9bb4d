#include "viewmodels/messages/im_conversation_view_model.h"

#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "models/im/im_client_exception.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/group_access_providers.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_load_failure.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>

ImConversationsController::ImConversationsController(Ref ref, std::shared_ptr<ImChatClient> client)
    : StateHolder(AsyncValue<List>::loading())
    , m_ref(std::move(ref))
    , m_client(std::move(client))
{
    m_guards = new ImC2cGuardSynchronizer(
        m_ref, m_client, [this](const ImConversationSessionScope &scope) { return isCurrent(scope); },
        [this] { guardsPublished(); }, this);
    m_governance = new ImGroupGovernanceRefresher(
        m_ref, [this](const ImConversationSessionScope &scope) { return isCurrent(scope); }, this);
}

ImConversationsController::~ImConversationsController()
{
    m_disposed = true;
    m_eventSubscription.disconnect();
}

void ImConversationsController::build()
{
    m_initializing = true;
    m_disposed = false;
    const ImConversationSessionScope scope = currentScope();
    const QPointer<ImConversationsController> self(this);

    m_ref.listen(
        groupAccessProvider, [self](const std::optional<GroupAccessState> &previous, const GroupAccessState &next) {
            if (self)
                self->onGroupAccessChanged(previous, next);
        });
    if (m_scope != scope)
        resetScope(scope);

    m_eventSubscription.disconnect();
    m_initialLoadFinished = false;
    m_eventSubscription = m_client->events().subscribe(this, [self, scope](const ImEvent &event) {
        if (self)
            self->handleEvent(event, scope);
    });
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
        if (!owner || owner->m_disposed)
            co_return;
        auto loading = owner->initialize(started);
        try {
            List list = co_await std::move(loading);
            if (owner && !owner->m_disposed)
                owner->setState(AsyncValue<List>::data(std::move(list)));
        } catch (...) {
            if (owner && !owner->m_disposed)
                owner->setState(AsyncValue<List>::error(std::current_exception()).copyWithPrevious(owner->state()));
        }
    };
    fireAndForget(building(self, scope), [](std::exception_ptr) {});
}

ImConversationSessionScope ImConversationsController::currentScope() const
{
    if (!m_ref.mounted())
        return m_scope.value_or(ImConversationSessionScope {});
    return ImConversationSessionScope::fromSession(m_ref.read(sessionStoreProvider));
}

bool ImConversationsController::isCurrent(const ImConversationSessionScope &scope) const
{
    return !m_disposed && m_ref.mounted() && m_scope == scope && currentScope() == scope;
}

void ImConversationsController::resetScope(const ImConversationSessionScope &scope)
{
    m_scope = scope;
    m_recalledSummaries.clear();
    m_leftGroups.clear();
    m_restoredGroupKeys.clear();
    m_relationshipChecksInFlight.clear();
    m_removedEndedGroups.clear();
    m_guards->reset();
}

QCoro::Task<void> ImConversationsController::ensureConnected()
{
    const std::shared_ptr<ImConnectionController> connection = m_ref.read(imConnectionStateProvider.notifier());
    auto waiting = connection->ensureConnected();
    co_await std::move(waiting);
}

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
        self->m_initialLoadFinished = true;
        if (self->isCurrent(scope))
            self->m_initializing = false;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<ImConversationsController::List> ImConversationsController::readConversations(
    ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<ImConnectionController> connection = m_ref.read(imConnectionStateProvider.notifier());
    const std::shared_ptr<ImChatClient> client = m_client;
    const std::function<QCoro::Task<List>()> operation = [client] { return client->loadConversations(); };
    bool retry = false;
    try {
        auto reading = connection->readWhenConnected<List>(operation);
        co_return co_await std::move(reading);
    } catch (const ImClientException &error) {
        if (error.kind() != ImFailureKind::Transient)
            throw;
        retry = true;
    }
    Q_ASSERT(retry);
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(kReadRetryDelayMs));
    co_await std::move(pause);
    if (!stillCurrent(self, scope))
        co_return List {};
    auto again = connection->readWhenConnected<List>(operation);
    co_return co_await std::move(again);
}

QCoro::Task<ImConversationsController::List> ImConversationsController::load(ImConversationSessionScope scope)
{
    const QPointer<ImConversationsController> self(this);
    auto reading = readConversations(scope);
    const List list = co_await std::move(reading);
    if (!stillCurrent(self, scope))
        co_return List {};

    QStringList groupIds;
    for (const ImConversation &conversation : list) {
        if (conversation.key.kind == ImConversationKind::Group)
            groupIds.append(conversation.key.targetId);
    }
    const std::shared_ptr<GroupAccessStore> access = m_ref.read(groupAccessProvider.notifier());
    auto reconciling = access->reconcile(groupIds);
    co_await std::move(reconciling);
    if (!stillCurrent(self, scope))
        co_return List {};

    // Held: the range of a for loop over a temporary's member would not keep the temporary alive.
    const GroupAccessState ended = m_ref.read(groupAccessProvider);
    for (const GroupAccessState::Entry &entry : ended.entries()) {
        if (!m_leftGroups.contains(ImConversationKey::group(entry.first).value()))
            fireAndForget(removeEndedGroupFromSdk(entry.first, entry.second, scope), [](std::exception_ptr) {});
    }

    auto restoring = restoreRejoinedGroups(list, scope);
    co_await std::move(restoring);
    if (!stillCurrent(self, scope))
        co_return List {};
    co_return protectRecalledSummaries(withoutGuards(withoutLeftGroups(list)));
}

ImConversationsController::List ImConversationsController::withoutLeftGroups(const List &list) const
{
    const GroupAccessState access = m_ref.mounted() ? m_ref.read(groupAccessProvider) : GroupAccessState {};
    List kept;
    for (const ImConversation &conversation : list) {
        if (m_leftGroups.contains(conversation.key.value()))
            continue;
        if (conversation.key.kind == ImConversationKind::Group && access.contains(conversation.key.targetId))
            continue;
        kept.append(conversation);
    }
    return kept;
}

ImConversationsController::List ImConversationsController::withoutGuards(const List &list) const
{
    return m_guards->withoutGuards(list);
}

void ImConversationsController::guardsPublished()
{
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
    if (key.kind != ImConversationKind::C2c || !isCurrent(currentScope()))
        return;
    m_guards->markTerminatedLocally(key);
}

QCoro::Task<void> ImConversationsController::settlePendingGuardSync()
{
    return m_guards->settlePending();
}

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
    return state().maybeValue();
}

void ImConversationsController::setList(List list)
{
    setState(AsyncValue<List>::data(std::move(list)));
}

void ImConversationsController::replaceValue(List list)
{
    const AsyncValue<List> value = AsyncValue<List>::data(std::move(list));
    if (state().isLoading())
        setState(AsyncValue<List>::loading(value));
    else if (state().hasError())
        setState(AsyncValue<List>::error(state().error(), state().errorMessage()).copyWithPrevious(value));
    else
        setState(value);
}

void ImConversationsController::replaceValue(List list, QList<ImConversationKey> keys)
{
    const std::optional<List> before = currentList();
    const List after = list;
    replaceValue(std::move(list));
    if (before)
        m_lastChange = ListChange { *before, after, std::move(keys) };
}

void ImConversationsController::forgetWhenDone(std::shared_ptr<SharedTask<void>> run, RunSlotClear clear)
{
    auto forgetting = [](QPointer<ImConversationsController> owner, std::shared_ptr<SharedTask<void>> finished,
                          RunSlotClear clearSlot) -> QCoro::Task<void> {
        auto waiting = finished->wait();
        try {
            co_await std::move(waiting);
        } catch (...) {
        }
        if (owner)
            clearSlot(*owner, finished);
    };
    fireAndForget(
        forgetting(QPointer<ImConversationsController>(this), std::move(run), clear), [](std::exception_ptr) {});
}

bool ImConversationsController::stillCurrent(
    const QPointer<ImConversationsController> &self, const ImConversationSessionScope &scope)
{
    return self && self->isCurrent(scope);
}
