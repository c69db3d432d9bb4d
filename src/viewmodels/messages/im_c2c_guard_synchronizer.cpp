/*
 * Pulls guard events for C2C chats from the server into a saved snapshot, then uses that snapshot
 * to filter the conversation list and to drive local clean-up. synchronize() wraps run() in a task
 * that callers share; run() loads, fetches, saves and publishes, then moves open records from the
 * history stage through conversation to complete, saving after each step. publish() copies a
 * snapshot into the members and providers before it tells the list. The object or the session may
 * be gone after a wait, so the code checks again before it touches members.
 */
#include "viewmodels/messages/im_c2c_guard_synchronizer.h"

#include "api/im/c2c_conversation_guard_repository.h"
#include "api/im/c2c_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "models/im/c2c_conversation_guard.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_local_c2c_cleanup_result.h"
#include "platform/im/im_sdk_codes.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "services/im/c2c_guard_controls.h"
#include "services/im/c2c_guard_diagnostics.h"
#include "services/im/im_chat_client.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/messages/c2c_conversation_guard_store.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Counts the clean-up still to do: legacy peers plus records in the history or conversation stage.
// Two legacy peers and three records at history, conversation and complete give 4.
int imConvPendingGuardJobs(const C2cGuardSnapshot &snapshot)
{
    int pending = static_cast<int>(snapshot.legacyPeers().size());
    for (const C2cGuardRecord &record : snapshot.records()) {
        if (record.stage == C2cCleanupStage::history || record.stage == C2cCleanupStage::conversation)
            ++pending;
    }
    return pending;
}

// Removes an ended chat's conversation from the chat service's list. One the list does not hold is as removed as
// it gets (a peer never talked to on this device, or a chat service that kept nothing since the last start): the
// record completes instead of failing again at every sync.
QCoro::Task<void> imConvRemoveEndedConversation(std::shared_ptr<ImChatClient> client, ImConversationKey key)
{
    try {
        auto removing = client->removeConversationFromList(key);
        co_await std::move(removing);
    } catch (const ImClientException &failure) {
        // Other codes, and a failure without a code, go on to the caller, which leaves the record
        // in the conversation stage for a later sync.
        if (failure.code() != ImSdkCode::kConversationNotFound)
            throw;
    }
}

std::optional<C2cGuardRecord> imConvRecordOf(const C2cGuardSnapshot &snapshot, qint64 peerUserId)
{
    return snapshot.recordFor(peerUserId);
}

} // namespace

ImC2cGuardSynchronizer::ImC2cGuardSynchronizer(Ref &ref, std::shared_ptr<ImChatClient> client, ScopeCheck isCurrent,
    std::function<void()> published, QObject *parent)
    : QObject(parent)
    , m_ref(ref)
    , m_client(std::move(client))
    , m_isCurrent(std::move(isCurrent))
    , m_published(std::move(published))
{
}

ImC2cGuardSynchronizer::~ImC2cGuardSynchronizer() = default;

bool ImC2cGuardSynchronizer::stillCurrent(
    const QPointer<ImC2cGuardSynchronizer> &self, const ImConversationSessionScope &scope)
{
    // The pointer is tested first, so a destroyed object is not asked for its scope.
    return self && self->m_isCurrent(scope);
}

void ImC2cGuardSynchronizer::reset()
{
    // m_markSerial keeps counting across a reset, so a new mark cannot share a serial with one
    // that an older run copied at its start. A run still going for the old scope stops at its next
    // check.
    m_terminatedPeers.clear();
    m_localTerminations.clear();
    m_snapshot = C2cGuardSnapshot();
    m_synchronized = false;
    m_guardsKnown = false;
}

bool ImC2cGuardSynchronizer::isTerminatedPeer(const QString &peer) const
{
    // Local marks are not consulted: a chat ended on this device counts here once a server event
    // says so.
    return m_terminatedPeers.contains(peer) || m_snapshot.terminatedPeers().contains(peer);
}

QList<ImConversation> ImC2cGuardSynchronizer::withoutGuards(const QList<ImConversation> &list) const
{
    // The list itself, shared, while it keeps every entry (a live update's case).
    if (std::all_of(list.cbegin(), list.cend(), [this](const ImConversation &conversation) { return keeps(conversation); }))
        return list;
    QList<ImConversation> kept;
    for (const ImConversation &conversation : list) {
        if (keeps(conversation))
            kept.append(conversation);
    }
    return kept;
}

bool ImC2cGuardSynchronizer::keeps(const ImConversation &conversation) const
{
    // Guards concern C2C chats, so groups pass even before the first sync.
    if (conversation.key.kind == ImConversationKind::Group)
        return true;
    // A local mark outranks the snapshot, which may still permit the chat because the server's
    // event has not arrived.
    if (m_localTerminations.contains(conversation.key.targetId) || !m_guardsKnown)
        return false;
    return m_snapshot.permits(conversation.key, conversation.lastMessageAt);
}

QCoro::Task<void> ImC2cGuardSynchronizer::synchronize(ImConversationSessionScope scope, bool reconcile)
{
    // A joining call gets the run as it was started; its own reconcile flag is not applied. A call
    // for another scope starts a run of its own and takes over m_inFlight.
    if (m_inFlight && m_inFlightScope == scope)
        return m_inFlight->wait();

    const QPointer<ImC2cGuardSynchronizer> self(this);
    // Everything comes in as a by-value parameter because those are copied into the coroutine
    // frame; captures would live in the lambda object, which is gone once synchronize() returns.
    auto guarded = [](QPointer<ImC2cGuardSynchronizer> owner, ImConversationSessionScope started,
                       bool fromStart) -> QCoro::Task<void> {
        auto syncing = owner->run(started, fromStart);
        try {
            co_await std::move(syncing);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            // A failure from an outdated scope must not lower the flags of the current one.
            // m_guardsKnown stays as it is, so chats the known guards allow remain listed.
            if (stillCurrent(owner, started)) {
                owner->diagnostics()->record(C2cGuardDiagnostic::syncFailed);
                owner->m_synchronized = false;
                owner->m_ref.read(c2cGuardSyncReadyProvider.notifier())->set(false);
                owner->publish(owner->m_snapshot, true);
            }
            std::rethrow_exception(failure);
        }
    };
    auto shared = std::make_shared<SharedTask<void>>(guarded(self, scope, reconcile));
    // Set before forgetWhenDone(): a run that ended without waiting may be forgotten at once, and
    // that works only if m_inFlight already holds it.
    m_inFlightScope = scope;
    m_inFlight = shared;
    forgetWhenDone(shared);
    return shared->wait();
}

void ImC2cGuardSynchronizer::forgetWhenDone(std::shared_ptr<SharedTask<void>> run)
{
    auto forgetting
        = [](QPointer<ImC2cGuardSynchronizer> owner, std::shared_ptr<SharedTask<void>> finished) -> QCoro::Task<void> {
        auto waiting = finished->wait();
        try {
            co_await std::move(waiting);
        } catch (...) {
        }
        // By now a sync for another scope may have replaced m_inFlight; the comparison keeps this
        // run's end from clearing the newer one.
        if (owner && owner->m_inFlight == finished) {
            owner->m_inFlight.reset();
            owner->m_inFlightScope.reset();
        }
    };
    fireAndForget(forgetting(QPointer<ImC2cGuardSynchronizer>(this), std::move(run)), [](std::exception_ptr) {});
}

QCoro::Task<void> ImC2cGuardSynchronizer::run(ImConversationSessionScope scope, bool reconcile)
{
    // With no signed-in user the sync ends normally but leaves the synchronized and ready flags
    // untouched.
    if (scope.userId.isEmpty() || !m_isCurrent(scope))
        co_return;
    const QPointer<ImC2cGuardSynchronizer> self(this);
    // A copy of the marks made before any event is fetched; the settling step below compares
    // serials with it.
    const QHash<QString, LocalTermination> marksAtStart = m_localTerminations;
    const std::shared_ptr<C2cConversationGuardStore> store = m_ref.read(c2cConversationGuardStoreProvider);
    const std::shared_ptr<C2cConversationGuardRepository> repository
        = m_ref.read(c2cConversationGuardRepositoryProvider);

    C2cGuardSnapshot snapshot;
    bool rebuilt = false;
    // Only a stored snapshot that cannot be parsed leads to a rebuild. Any other load failure
    // leaves run() and fails the sync.
    try {
        auto loading = store->loadSnapshot(scope.userId);
        snapshot = co_await std::move(loading);
    } catch (const JsonFormatError &) {
        rebuilt = true;
    } catch (const JsonTypeError &) {
        rebuilt = true;
    }
    if (!stillCurrent(self, scope))
        co_return;
    if (rebuilt) {
        snapshot = C2cGuardSnapshot();
        // Makes the fetch start from 0 and sends completed records through clean-up again, since
        // the stored progress is lost.
        reconcile = true;
        diagnostics()->record(C2cGuardDiagnostic::cacheRebuilt);
        m_synchronized = false;
        m_guardsKnown = false;
        m_ref.read(c2cGuardSyncReadyProvider.notifier())->set(false);
    }
    // Puts the stored guards in force before the server answers. The flag keeps peers already
    // published as terminated, because this snapshot may lag behind them.
    publish(snapshot, true);

    // Normally resumes after the last event seen. Reconciling, unmapped records or legacy peers
    // need the older events too, so those cases read from 0 again.
    qint64 cursor = (reconcile || snapshot.hasUnmapped() || !snapshot.legacyPeers().isEmpty()) ? 0 : snapshot.afterId();
    for (int page = 1;; ++page) {
        // Pages 1 to 1000 are allowed, up to 100,000 events at the limit of 100 per page; needing
        // page 1001 fails the sync instead of looping on.
        if (page > kGuardPageBudget)
            throw JsonFormatError("C2C guard page budget exceeded");
        auto fetching = repository->fetch(std::max<qint64>(cursor, 0), kGuardPageLimit);
        const C2cConversationGuardPage fetched = co_await std::move(fetching);
        if (!stillCurrent(self, scope))
            co_return;
        // The highest id on the page, whatever order the events come in.
        qint64 advanced = cursor;
        for (const C2cConversationGuard &event : fetched.items)
            advanced = std::max(advanced, event.id);
        // When more pages follow, the server's next cursor must be the highest id just received
        // and lie past the current one. From cursor 200 with ids 201 to 300, only 300 passes. An
        // empty page that claims more fails too, since advanced is still 200.
        if (fetched.hasMore
            && (!fetched.nextAfterId || *fetched.nextAfterId <= cursor || *fetched.nextAfterId != advanced))
            throw JsonFormatError("C2C guard cursor did not advance");
        // The pages gather in the local snapshot, so a failure halfway leaves m_snapshot without a
        // partial result.
        snapshot = snapshot.apply(fetched.items, advanced);
        if (!fetched.hasMore)
            break;
        cursor = advanced;
    }
    if (!stillCurrent(self, scope))
        co_return;

    // Reconciling repeats the clean-up of finished records, without a cursor and so from the
    // start.
    if (reconcile) {
        for (const C2cGuardRecord &record : snapshot.records()) {
            if (record.stage == C2cCleanupStage::complete)
                snapshot = snapshot.mark(record.event.peerUserId, C2cCleanupStage::history, std::nullopt);
        }
    }
    // Saved before the flags go up and the result is published; if the save fails, the whole sync
    // fails.
    auto saving = persist(scope, snapshot);
    co_await std::move(saving);
    if (!stillCurrent(self, scope))
        co_return;
    m_synchronized = true;
    m_guardsKnown = true;
    m_ref.read(c2cGuardSyncReadyProvider.notifier())->set(true);

    // Settle the marks the server has spoken about since the user acted; a mark made during this sync only moves.
    const QStringList markedPeers = m_localTerminations.keys();
    // Walks a copy of the keys because the loop erases from the hash.
    for (const QString &peer : markedPeers) {
        for (const C2cGuardRecord &record : snapshot.records()) {
            // Looked up again for each record, since an earlier record of the same peer may have
            // erased the mark.
            const auto mark = m_localTerminations.find(peer);
            if (mark == m_localTerminations.end())
                break;
            // An event the device already knew when the user acted says nothing about that act:
            // with a mark at cursor 40, event 40 is skipped and 41 counts.
            if (record.event.peerImUserId != peer || record.event.id <= mark->guardCursor)
                continue;
            // Equal serials mean the mark is the one from before the fetch, so the event settles
            // it. If the user ended the chat again meanwhile, say serial 4 instead of 3, event 45
            // moves the cursor to 45 and the mark waits for a later event.
            const auto started = marksAtStart.constFind(peer);
            if (started != marksAtStart.constEnd() && started->serial == mark->serial)
                m_localTerminations.erase(mark);
            else
                mark->guardCursor = record.event.id;
        }
    }
    publish(snapshot);
    diagnostics()->record(C2cGuardDiagnostic::syncSucceeded);
    // A pause does not fail the sync: guards are already in force, and the open records wait for a
    // later run.
    if (cleanupPaused())
        co_return;

    // Progress collects in working, while the loop walks the records as they were at the start and
    // reads the current stage back from working.
    C2cGuardSnapshot working = snapshot;
    const QList<C2cGuardRecord> records = snapshot.records();
    for (const C2cGuardRecord &original : records) {
        if (!stillCurrent(self, scope))
            co_return;
        const QString peer = original.event.peerImUserId;
        // Without an IM user id there is no conversation key to clean.
        if (peer.isEmpty() || original.stage == C2cCleanupStage::complete
            || original.stage == C2cCleanupStage::unsupported)
            continue;
        const ImConversationKey key = ImConversationKey::c2c(peer);
        const qint64 peerUserId = original.event.peerUserId;
        // Tells the handler below which of the two steps failed.
        bool historyStep = true;
        // A failed save inside the clean-up is already recorded by persist, so it is not counted again as a
        // clean-up failure.
        bool unsaved = false;
        // Each record has its own try, so one peer's failure does not keep the next from being
        // cleaned.
        try {
            // One pass cleans one portion and saves its cursor. After ten passes an unfinished
            // record stays in the history stage, and a later sync continues from that cursor.
            for (int pass = 0; pass < kCleanupPassesPerRecord; ++pass) {
                const std::optional<C2cGuardRecord> record = imConvRecordOf(working, peerUserId);
                if (!record || record->stage != C2cCleanupStage::history)
                    break;
                if (cleanupPaused())
                    co_return;
                auto cleaning = m_client->cleanLocalC2cBefore(key, record->cutoff, record->cleanupCursor);
                const ImLocalC2cCleanupResult result = co_await std::move(cleaning);
                if (!stillCurrent(self, scope))
                    co_return;
                // An unfinished pass must bring a new cursor; with the same one the next pass
                // would repeat the same work.
                if (!result.completed && (!result.nextCursor || result.nextCursor == record->cleanupCursor))
                    throw ClientError::chat(ClientError::Kind::State, QStringLiteral("Local C2C cursor did not advance"));
                working = working.mark(peerUserId,
                    result.completed ? C2cCleanupStage::conversation : C2cCleanupStage::history, result.nextCursor);
                bool saved = true;
                try {
                    auto saving = persist(scope, working);
                    co_await std::move(saving);
                } catch (...) {
                    saved = false;
                }
                if (!saved) {
                    unsaved = true;
                    throw ClientError::chat(ClientError::Kind::Storage, QStringLiteral("C2C guard save failed"));
                }
                if (!stillCurrent(self, scope))
                    co_return;
                // Published after the save, so a step the list sees is already stored.
                publish(working);
            }
            // Also reached directly by a record that an earlier sync left in the conversation
            // stage. One still in the history stage is skipped.
            const std::optional<C2cGuardRecord> record = imConvRecordOf(working, peerUserId);
            if (record && record->stage == C2cCleanupStage::conversation) {
                historyStep = false;
                // Other event types keep their list entry and go straight to complete once the
                // history is cleaned.
                if (record->event.eventType == u"terminated") {
                    if (cleanupPaused())
                        co_return;
                    auto removing = imConvRemoveEndedConversation(m_client, key);
                    co_await std::move(removing);
                }
                if (!stillCurrent(self, scope))
                    co_return;
                working = working.mark(peerUserId, C2cCleanupStage::complete);
                bool saved = true;
                try {
                    auto saving = persist(scope, working);
                    co_await std::move(saving);
                } catch (...) {
                    saved = false;
                }
                if (!saved) {
                    unsaved = true;
                    throw ClientError::chat(ClientError::Kind::Storage, QStringLiteral("C2C guard save failed"));
                }
                if (!stillCurrent(self, scope))
                    co_return;
                publish(working);
                diagnostics()->record(C2cGuardDiagnostic::cleanupCompleted);
            }
        } catch (...) {
            // After a failed save the working snapshot keeps the unsaved mark for the next save.
            if (!unsaved && stillCurrent(self, scope))
                diagnostics()->record(historyStep ? C2cGuardDiagnostic::cleanupHistoryFailed
                                                  : C2cGuardDiagnostic::cleanupConversationFailed);
        }
    }
}

QCoro::Task<void> ImC2cGuardSynchronizer::persist(ImConversationSessionScope scope, C2cGuardSnapshot snapshot)
{
    const QPointer<ImC2cGuardSynchronizer> self(this);
    const std::shared_ptr<C2cConversationGuardStore> store = m_ref.read(c2cConversationGuardStoreProvider);
    // Fetched before the wait, while the object surely exists.
    const std::shared_ptr<C2cGuardDiagnostics> counters = diagnostics();
    try {
        auto saving = store->saveSnapshot(scope.userId, std::move(snapshot));
        co_await std::move(saving);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // A save that fails after the session changed is not counted, but it is still rethrown to
        // the waiting run.
        if (stillCurrent(self, scope))
            counters->record(C2cGuardDiagnostic::persistenceFailed);
        std::rethrow_exception(failure);
    }
}

bool ImC2cGuardSynchronizer::cleanupPaused()
{
    // Read afresh at each call, so a pause set during clean-up takes hold at the next check; each
    // check that finds it is recorded.
    if (!m_ref.read(c2cGuardLocalCleanupPausedProvider))
        return false;
    diagnostics()->record(C2cGuardDiagnostic::cleanupPaused);
    return true;
}

std::shared_ptr<C2cGuardDiagnostics> ImC2cGuardSynchronizer::diagnostics() const
{
    return m_ref.read(c2cGuardDiagnosticsProvider);
}

void ImC2cGuardSynchronizer::publish(const C2cGuardSnapshot &snapshot, bool preserveLocalTermination)
{
    // Compares with the previous m_snapshot, so this must run before the assignment below. A new
    // peer or another event id marks the friend list as stale; a record that only changed its
    // stage does not.
    bool newEvents = false;
    for (const C2cGuardRecord &record : snapshot.records()) {
        const std::optional<C2cGuardRecord> known = m_snapshot.recordFor(record.event.peerUserId);
        if (!known || known->event.id != record.event.id) {
            newEvents = true;
            break;
        }
    }
    if (newEvents)
        StaleChange::publish(*m_ref.read(entityChangeBusProvider), kFriendListKind);
    m_snapshot = snapshot;
    diagnostics()->updatePending(imConvPendingGuardJobs(snapshot));
    m_terminatedPeers = snapshot.terminatedPeers();
    m_ref.read(c2cGuardSnapshotProvider.notifier())->set(snapshot);

    const std::shared_ptr<C2cGuardStateValue<QSet<QString>>> peers = m_ref.read(c2cTerminatedPeersProvider.notifier());
    // When not preserving, the set is rebuilt from local marks and the snapshot alone, which lets
    // peers that are no longer terminated drop out.
    QSet<QString> terminated = preserveLocalTermination ? peers->state() : QSet<QString> {};
    for (auto it = m_localTerminations.cbegin(); it != m_localTerminations.cend(); ++it)
        terminated.insert(it.key());
    terminated.unite(m_terminatedPeers);
    peers->set(std::move(terminated));

    // Comes last, so the callback finds members and providers up to date. Calling an empty
    // std::function would throw.
    if (m_published)
        m_published();
}

void ImC2cGuardSynchronizer::markTerminatedLocally(const ImConversationKey &key)
{
    // Remembers the newest event known now, so only a later one can settle the mark. Ending the
    // same chat again replaces the mark with a higher serial.
    m_localTerminations.insert(key.targetId, LocalTermination { m_snapshot.afterId(), ++m_markSerial });
    publish(m_snapshot, true);
}

QCoro::Task<void> ImC2cGuardSynchronizer::settlePending()
{
    if (!m_inFlight)
        co_return;
    // Covers the run in flight at this moment, not one started during the wait. No member is used
    // afterwards, so the object may go away meanwhile.
    auto waiting = m_inFlight->wait();
    try {
        co_await std::move(waiting);
    } catch (...) {
    }
}
