/*
 * Keeps the C2C guard records in step with the server and carries out the local clean-up they call
 * for. A sync loads the stored snapshot, fetches events page by page, saves the result, settles
 * local termination marks, and then moves unfinished records through the stages history,
 * conversation and complete. publishGuard passes a snapshot on to the providers and filters the
 * list, while persistGuards stores it. One sync per scope is shared by its callers, and clean-up
 * progress is saved step by step so that a later sync can go on from there.
 */
#include "viewmodels/messages/im_conversation_view_model.h"

#include "api/im/c2c_conversation_guard_repository.h"
#include "api/im/c2c_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/shared_task.h"
#include "models/im/c2c_conversation_guard.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_local_c2c_cleanup_result.h"
#include "platform/im/im_sdk_codes.h"
#include "services/im/c2c_guard_controls.h"
#include "services/im/c2c_guard_diagnostics.h"
#include "services/im/im_chat_client.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/messages/c2c_conversation_guard_store.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <stdexcept>

namespace {

// Raised inside one record's clean-up; never leaves the sync.
class ImConvCleanupStateError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed save inside the clean-up: already recorded by persist, so not counted again as a clean-up failure.
class ImConvGuardSaveFailed final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Legacy peers count as pending along with records in the history or conversation stage; other
// stages do not. Two legacy peers plus one record each in history, conversation and complete give
// 4.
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
        if (failure.code() != ImSdkCode::kConversationNotFound)
            throw;
    }
}

std::optional<C2cGuardRecord> imConvRecordOf(const C2cGuardSnapshot &snapshot, qint64 peerUserId)
{
    return snapshot.recordFor(peerUserId);
}

} // namespace

QCoro::Task<void> ImConversationsController::synchronizeGuards(bool reconcile)
{
    auto syncing = synchronizeC2cGuards(currentScope(), reconcile);
    co_await std::move(syncing);
}

// Starts a sync or joins the one running for this scope. A joining caller gets that run as it was
// started, whatever it passes for reconcile.
QCoro::Task<void> ImConversationsController::synchronizeC2cGuards(ImConversationSessionScope scope, bool reconcile)
{
    if (m_guardSyncInFlight && m_guardSyncInFlight->scope == scope)
        return m_guardSyncInFlight->run->wait();

    const QPointer<ImConversationsController> self(this);
    // Wraps the sync so that a failure first withdraws the ready state and republishes the last
    // snapshot, then is thrown on to those waiting. What it needs is passed as parameters, which
    // outlive the lambda object in the coroutine frame.
    auto guarded = [](QPointer<ImConversationsController> owner, ImConversationSessionScope started,
                       bool fromStart) -> QCoro::Task<void> {
        auto syncing = owner->doSynchronizeC2cGuards(started, fromStart);
        try {
            co_await std::move(syncing);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            if (stillCurrent(owner, started)) {
                owner->diagnostics()->record(C2cGuardDiagnostic::syncFailed);
                owner->m_guardsSynchronized = false;
                owner->m_ref.read(c2cGuardSyncReadyProvider.notifier())->set(false);
                owner->publishGuard(owner->m_guardSnapshot, true);
            }
            std::rethrow_exception(failure);
        }
    };
    auto shared = std::make_shared<SharedTask<void>>(guarded(self, scope, reconcile));
    m_guardSyncInFlight = ScopedRun { scope, shared };
    forgetWhenDone(shared, [](ImConversationsController &owner, const std::shared_ptr<SharedTask<void>> &run) {
        if (owner.m_guardSyncInFlight && owner.m_guardSyncInFlight->run == run)
            owner.m_guardSyncInFlight.reset();
    });
    return shared->wait();
}

QCoro::Task<void> ImConversationsController::doSynchronizeC2cGuards(ImConversationSessionScope scope, bool reconcile)
{
    if (scope.userId.isEmpty() || !isCurrent(scope))
        co_return;
    const QPointer<ImConversationsController> self(this);
    // Copied before the first wait, to tell marks that were there when the sync began from marks
    // made while it runs.
    const QHash<QString, LocalC2cTermination> marksAtStart = m_localC2cTerminations;
    const std::shared_ptr<C2cConversationGuardStore> store = m_ref.read(c2cConversationGuardStoreProvider);
    const std::shared_ptr<C2cConversationGuardRepository> repository
        = m_ref.read(c2cConversationGuardRepositoryProvider);

    C2cGuardSnapshot snapshot;
    bool rebuilt = false;
    // Stored data that cannot be parsed is replaced by an empty snapshot and fetched anew; other
    // load errors fail the sync.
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
        reconcile = true;
        diagnostics()->record(C2cGuardDiagnostic::cacheRebuilt);
        m_guardsSynchronized = false;
        m_ref.read(c2cGuardSyncReadyProvider.notifier())->set(false);
    }
    // Known guards take effect before the server is asked. Passing true keeps peers already
    // published as terminated, since the server's answer is still to come.
    publishGuard(snapshot, true);

    // Starts from 0 when the records must be rebuilt or completed, otherwise from the stored
    // position. With afterId 120, a plain sync of a fully mapped snapshot without legacy peers
    // asks from 120, a reconcile from 0.
    qint64 cursor = (reconcile || snapshot.hasUnmapped() || !snapshot.legacyPeers().isEmpty()) ? 0 : snapshot.afterId();
    for (int page = 1;; ++page) {
        // Checked before the fetch, so at most kGuardPageBudget pages are requested, however long
        // hasMore stays true.
        if (page > kGuardPageBudget)
            throw JsonFormatError("C2C guard page budget exceeded");
        auto fetching = repository->fetch(std::max<qint64>(cursor, 0), kGuardPageLimit);
        const C2cConversationGuardPage fetched = co_await std::move(fetching);
        if (!stillCurrent(self, scope))
            co_return;
        qint64 advanced = cursor;
        for (const C2cConversationGuard &event : fetched.items)
            advanced = std::max(advanced, event.id);
        // While more pages follow, the server's cursor must pass the old one and equal the highest
        // id seen. From cursor 40 with ids up to 60, a nextAfterId of 60 goes on; 40, 55 or none
        // throws, as the loop could otherwise repeat or miss events.
        if (fetched.hasMore
            && (!fetched.nextAfterId || *fetched.nextAfterId <= cursor || *fetched.nextAfterId != advanced))
            throw JsonFormatError("C2C guard cursor did not advance");
        snapshot = snapshot.apply(fetched.items, advanced);
        if (!fetched.hasMore)
            break;
        cursor = advanced;
    }
    if (!stillCurrent(self, scope))
        co_return;

    // Sends completed records back to the first stage without a clean-up cursor, so the local
    // clean-up below runs for them again.
    if (reconcile) {
        for (const C2cGuardRecord &record : snapshot.records()) {
            if (record.stage == C2cCleanupStage::complete)
                snapshot = snapshot.mark(record.event.peerUserId, C2cCleanupStage::history, std::nullopt);
        }
    }
    // The fetched pages exist only in the local snapshot until this save. It comes before the
    // ready flag: if it fails, the exception reaches the wrapper in synchronizeC2cGuards, which
    // marks the guards as not synchronized.
    auto saving = persistGuards(scope, snapshot);
    co_await std::move(saving);
    if (!stillCurrent(self, scope))
        co_return;
    m_guardsSynchronized = true;
    m_ref.read(c2cGuardSyncReadyProvider.notifier())->set(true);

    // Settle the marks the server has spoken about since the user acted; a mark made during this sync only moves.
    const QStringList markedPeers = m_localC2cTerminations.keys();
    // A record newer than a mark's guardCursor is the server's answer to it. Say a mark was set at
    // 50 and event 53 arrives: a mark with the same serial as at the start is erased and the
    // server's state counts. One made during the sync moves to 53, and only a later event can
    // settle it.
    for (const QString &peer : markedPeers) {
        for (const C2cGuardRecord &record : snapshot.records()) {
            const auto mark = m_localC2cTerminations.find(peer);
            if (mark == m_localC2cTerminations.end())
                break;
            if (record.event.peerImUserId != peer || record.event.id <= mark->guardCursor)
                continue;
            const auto started = marksAtStart.constFind(peer);
            if (started != marksAtStart.constEnd() && started->serial == mark->serial)
                m_localC2cTerminations.erase(mark);
            else
                mark->guardCursor = record.event.id;
        }
    }
    publishGuard(snapshot);
    diagnostics()->record(C2cGuardDiagnostic::syncSucceeded);
    if (cleanupPaused())
        co_return;

    // working takes the stage changes while records stays the fixed list being walked. An error in
    // one record's clean-up is caught inside the loop, so the others still get their turn.
    C2cGuardSnapshot working = snapshot;
    const QList<C2cGuardRecord> records = snapshot.records();
    for (const C2cGuardRecord &original : records) {
        if (!stillCurrent(self, scope))
            co_return;
        const QString peer = original.event.peerImUserId;
        if (peer.isEmpty() || original.stage == C2cCleanupStage::complete
            || original.stage == C2cCleanupStage::unsupported)
            continue;
        const ImConversationKey key = ImConversationKey::c2c(peer);
        const qint64 peerUserId = original.event.peerUserId;
        bool historyStep = true;
        try {
            // Limits the work per record in one sync. If the passes run out, the record stays in
            // the history stage with its cursor saved, and a later sync goes on from there.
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
                // An unfinished pass must return a cursor different from the last one, or the next
                // pass would repeat the same work.
                if (!result.completed && (!result.nextCursor || result.nextCursor == record->cleanupCursor))
                    throw ImConvCleanupStateError("Local C2C cursor did not advance");
                working = working.mark(peerUserId,
                    result.completed ? C2cCleanupStage::conversation : C2cCleanupStage::history, result.nextCursor);
                bool saved = true;
                try {
                    auto saving = persistGuards(scope, working);
                    co_await std::move(saving);
                } catch (...) {
                    saved = false;
                }
                if (!saved)
                    throw ImConvGuardSaveFailed("C2C guard save failed");
                if (!stillCurrent(self, scope))
                    co_return;
                publishGuard(working);
            }
            // Read again from working, as the passes above may have moved the record on. One that
            // was already in the conversation stage left the loop at once and starts here.
            const std::optional<C2cGuardRecord> record = imConvRecordOf(working, peerUserId);
            if (record && record->stage == C2cCleanupStage::conversation) {
                historyStep = false;
                // Only a terminated chat is taken off the service's list; for other event types
                // the record completes without that step.
                if (record->event.eventType == u"terminated") {
                    if (cleanupPaused())
                        co_return;
                    auto removing = imConvRemoveEndedConversation(m_client, key);
                    co_await std::move(removing);
                }
                if (!stillCurrent(self, scope))
                    co_return;
                // Marked after the removal, so a failure there leaves the record in the
                // conversation stage for a later sync to try again.
                working = working.mark(peerUserId, C2cCleanupStage::complete);
                bool saved = true;
                try {
                    auto saving = persistGuards(scope, working);
                    co_await std::move(saving);
                } catch (...) {
                    saved = false;
                }
                if (!saved)
                    throw ImConvGuardSaveFailed("C2C guard save failed");
                if (!stillCurrent(self, scope))
                    co_return;
                publishGuard(working);
                diagnostics()->record(C2cGuardDiagnostic::cleanupCompleted);
            }
        } catch (const ImConvGuardSaveFailed &) {
            // recorded by persist; the working snapshot keeps the unsaved mark for the next save
        } catch (...) {
            if (stillCurrent(self, scope))
                diagnostics()->record(historyStep ? C2cGuardDiagnostic::cleanupHistoryFailed
                                                  : C2cGuardDiagnostic::cleanupConversationFailed);
        }
    }
}

QCoro::Task<void> ImConversationsController::persistGuards(ImConversationSessionScope scope, C2cGuardSnapshot snapshot)
{
    const QPointer<ImConversationsController> self(this);
    const std::shared_ptr<C2cConversationGuardStore> store = m_ref.read(c2cConversationGuardStoreProvider);
    const std::shared_ptr<C2cGuardDiagnostics> counters = diagnostics();
    try {
        auto saving = store->saveSnapshot(scope.userId, std::move(snapshot));
        co_await std::move(saving);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // The failure is counted here and thrown on, because its weight depends on the caller: the
        // save after the fetch fails the whole sync, one during clean-up only ends that record's
        // turn.
        if (stillCurrent(self, scope))
            counters->record(C2cGuardDiagnostic::persistenceFailed);
        std::rethrow_exception(failure);
    }
}

bool ImConversationsController::cleanupPaused()
{
    if (!m_ref.read(c2cGuardLocalCleanupPausedProvider))
        return false;
    diagnostics()->record(C2cGuardDiagnostic::cleanupPaused);
    return true;
}

std::shared_ptr<C2cGuardDiagnostics> ImConversationsController::diagnostics() const
{
    return m_ref.read(c2cGuardDiagnosticsProvider);
}

void ImConversationsController::publishGuard(const C2cGuardSnapshot &snapshot, bool preserveLocalTermination)
{
    bool newEvents = false;
    // Must run before m_guardSnapshot is replaced. A new event id for a peer reloads the friends,
    // a mere stage change does not: if event 12 is known, seeing 12 in another stage reloads
    // nothing, while 15 does.
    for (const C2cGuardRecord &record : snapshot.records()) {
        const std::optional<C2cGuardRecord> known = m_guardSnapshot.recordFor(record.event.peerUserId);
        if (!known || known->event.id != record.event.id) {
            newEvents = true;
            break;
        }
    }
    if (newEvents)
        m_ref.invalidate(friendsProvider);
    m_guardSnapshot = snapshot;
    diagnostics()->updatePending(imConvPendingGuardJobs(snapshot));
    m_guardTerminatedPeers = snapshot.terminatedPeers();
    m_ref.read(c2cGuardSnapshotProvider.notifier())->set(snapshot);

    const std::shared_ptr<C2cGuardStateValue<QSet<QString>>> peers = m_ref.read(c2cTerminatedPeersProvider.notifier());
    // Local marks and the snapshot's own peers are added in either case. Starting from an empty
    // set is what lets peers that are no longer terminated drop out.
    QSet<QString> terminated = preserveLocalTermination ? peers->state() : QSet<QString> {};
    for (auto it = m_localC2cTerminations.cbegin(); it != m_localC2cTerminations.cend(); ++it)
        terminated.insert(it.key());
    terminated.unite(m_guardTerminatedPeers);
    peers->set(std::move(terminated));

    if (const std::optional<List> list = currentList(); list && !m_initializing)
        replaceValue(withoutGuards(*list));
}

void ImConversationsController::markC2cTerminatedLocally(const ImConversationKey &key)
{
    if (key.kind != ImConversationKind::C2c || !isCurrent(currentScope()))
        return;
    // The mark remembers how far events had been read, so only a newer one can settle it. The
    // raised serial tells a repeated mark for the same peer from the earlier one, which a running
    // sync relies on.
    m_localC2cTerminations.insert(key.targetId, LocalC2cTermination { m_guardSnapshot.afterId(), ++m_markSerial });
    publishGuard(m_guardSnapshot, true);
}

QCoro::Task<void> ImConversationsController::settlePendingGuardSync()
{
    if (!m_guardSyncInFlight)
        co_return;
    auto waiting = m_guardSyncInFlight->run->wait();
    try {
        co_await std::move(waiting);
    } catch (...) {
    }
}

QCoro::Task<void> ImConversationsController::reconcileLocalTermination(GuardSync sync)
{
    const QPointer<ImConversationsController> self(this);
    const ImConversationSessionScope scope = currentScope();
    try {
        // A sync already running may have fetched its pages before the termination, and a new
        // request in the same scope would only join it, so it is left to finish before sync is
        // called.
        auto settling = settlePendingGuardSync();
        co_await std::move(settling);
        if (!stillCurrent(self, scope) || !sync)
            co_return;
        auto syncing = sync();
        co_await std::move(syncing);
    } catch (...) {
    }
}
