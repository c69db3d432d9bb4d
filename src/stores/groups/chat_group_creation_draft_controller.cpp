/*
 * Keeps one create-group draft as published state and mirrors it to storage through a serial write
 * queue. The constructor queues the first load; a change then reads the current draft, checks it,
 * builds a changed copy and hands it to apply(), which publishes before it saves. Submission goes
 * in order: prepareSubmission() fixes the request key, markCreated() records the group id, and
 * markSdkCreateInvoked() sets a marker that markSdkCreateDefinitelyNotCreated() can take back.
 */
#include "stores/groups/chat_group_creation_draft_controller.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "async/serial_queue.h"
#include "models/chat/chat_group_creation_policy.h"
#include "platform/crypto/crypto.h"
#include "stores/groups/chat_group_creation_draft_persistence.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QHash>

#include <algorithm>

namespace {

// An invitee from a managed group must name that group by an id of at least 1; one from another
// source must carry no group id.
bool draftInviteeIsValid(const ChatGroupInvitee &invitee)
{
    if (invitee.userId < 1)
        return false;
    if (invitee.sourceType == ChatGroupInvitationSourceType::managedGroup)
        return invitee.sourceChatGroupId.value_or(0) >= 1;
    return !invitee.sourceChatGroupId.has_value();
}

// A changed selection also drops the request key, so the next prepareSubmission() makes a new one.
ChatGroupCreationDraftChanges draftSelectionChanges(QList<ChatGroupInvitee> invitees)
{
    ChatGroupCreationDraftChanges changes;
    changes.selectedInvitees = std::move(invitees);
    changes.clearIdempotency = true;
    return changes;
}

} // namespace

qint64 chatGroupInviteeLimit(const ChatGroupCreationPolicy &policy)
{
    // With no per-command maximum and groups of up to 50, min(100, 49) gives 49; a largest group
    // of 0 gives -1, raised to 0.
    return std::max<qint64>(0, std::min(policy.maxInviteesPerCommand.value_or(100), policy.maxMemberCount - 1));
}

ChatGroupCreationDraftController::ChatGroupCreationDraftController(Setup setup)
    : StateHolder<AsyncValue<ChatGroupCreationDraft>>(AsyncValue<ChatGroupCreationDraft>::loading())
    , m_persistence(std::move(setup.persistence))
    , m_writes(std::move(setup.writes))
    , m_clock(setup.clock ? setup.clock : &Clock::system())
{
    // Without a user no load is queued, and the state becomes an error at once instead of staying
    // in loading.
    if (!setup.ownerUserId) {
        setState(AsyncValue<ChatGroupCreationDraft>::error(
            std::make_exception_ptr(ClientError::chatShown(ClientError::Kind::State, kNoUserMessage)),
            kNoUserMessage));
        return;
    }
    startLoad(*setup.ownerUserId, setup.canCreate);
}

ChatGroupCreationDraftController::~ChatGroupCreationDraftController() = default;

void ChatGroupCreationDraftController::startLoad(qint64 ownerId, bool canCreate)
{
    const QPointer<ChatGroupCreationDraftController> self(this);
    // The queued work holds the persistence itself, so it does not need the controller to outlive
    // it.
    const std::shared_ptr<ChatGroupCreationDraftPersistence> persistence = m_persistence;
    // Behind every write queued before (a save of the previous build, a sign-out's removal).
    auto reading = m_writes->enqueue([persistence, ownerId, canCreate]() -> QCoro::Task<std::optional<ChatGroupCreationDraft>> {
        std::optional<ChatGroupCreationDraft> stored = co_await persistence->load(ownerId);
        // Without the right to create, only a draft that never reached the server is dropped: one that records a
        // created group must stay, or a later attempt would create a second group.
        if (!canCreate && stored && !stored->createdGroupId) {
            co_await persistence->clear(ownerId);
            stored.reset();
        }
        co_return stored;
    });
    // Everything comes in as parameters, which live in the coroutine's frame; captures would die
    // with the lambda object when startLoad() returns.
    auto settle = [](QPointer<ChatGroupCreationDraftController> owner, qint64 ownerId,
                      QCoro::Task<std::optional<ChatGroupCreationDraft>> task) -> QCoro::Task<void> {
        AsyncValue<ChatGroupCreationDraft> outcome;
        try {
            std::optional<ChatGroupCreationDraft> stored = co_await std::move(task);
            if (!owner)
                co_return;
            outcome = AsyncValue<ChatGroupCreationDraft>::data(
                stored ? std::move(*stored) : ChatGroupCreationDraft::empty(ownerId, owner->now()));
        } catch (...) {
            // A failed read becomes the error state, where listeners can see it.
            outcome = AsyncValue<ChatGroupCreationDraft>::error(std::current_exception());
        }
        if (owner)
            owner->setState(std::move(outcome));
    };
    fireAndForget(settle(self, ownerId, std::move(reading)), [](std::exception_ptr) {});
}

// The future completes in one of three ways: at once when nothing is loading, at the first state
// change out of loading, or when the controller is destroyed.
QCoro::Task<void> ChatGroupCreationDraftController::loaded()
{
    Completer<void> done;
    if (!state().isLoading()) {
        done.complete();
        return done.future();
    }
    // Shared because the slot must disconnect itself, while the connection is known only after
    // connect() has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &StateHolderBase::stateChanged, this, [this, done, connection]() mutable {
        if (state().isLoading())
            return;
        QObject::disconnect(*connection);
        done.complete();
    });
    // Whoever still waits is released when the controller goes away before its load has ended.
    connect(this, &QObject::destroyed, [done]() mutable { done.complete(); });
    return done.future();
}

std::optional<ChatGroupCreationDraft> ChatGroupCreationDraftController::current() const
{
    return state().maybeValue();
}

Instant ChatGroupCreationDraftController::now() const
{
    return m_clock->now();
}

QCoro::Task<void> ChatGroupCreationDraftController::apply(ChatGroupCreationDraft draft)
{
    // Published before the first wait, so another change made while this save is queued builds on
    // this draft and not on the older one.
    setState(AsyncValue<ChatGroupCreationDraft>::data(draft));
    const std::shared_ptr<ChatGroupCreationDraftPersistence> persistence = m_persistence;
    auto saving = m_writes->enqueue([persistence, draft]() -> QCoro::Task<void> { co_await persistence->save(draft); });
    co_await std::move(saving);
}

QCoro::Task<ChatGroupSelectionResult> ChatGroupCreationDraftController::toggleInviteeWithResult(
    ChatGroupInvitee invitee, ChatGroupCreationPolicy policy)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft)
        co_return ChatGroupSelectionResult::unavailable;
    // The owner counts as invalid too, being in the group already.
    if (!draftInviteeIsValid(invitee) || invitee.userId == draft->ownerUserId)
        co_return ChatGroupSelectionResult::invalidInvitee;
    if (draft->createdGroupId)
        co_return ChatGroupSelectionResult::locked;
    QList<ChatGroupInvitee> next = draft->selectedInvitees;
    const auto present = std::find_if(
        next.begin(), next.end(), [&invitee](const ChatGroupInvitee &each) { return each.userId == invitee.userId; });
    // Taking a person out skips the limit check, so a selection above a lowered limit can still
    // shrink.
    if (present != next.end()) {
        next.erase(present);
    } else {
        // One person is about to be added: with a limit of 49, a selection of 48 passes and one of
        // 49 is refused.
        if (next.size() >= chatGroupInviteeLimit(policy))
            co_return ChatGroupSelectionResult::limitReached;
        next.append(invitee);
    }
    ChatGroupCreationDraftChanges changes = draftSelectionChanges(normalizeChatGroupInvitees(next, true));
    changes.clearCreatedGroup = true;
    co_await apply(draft->copyWith(changes, now()));
    co_return ChatGroupSelectionResult::changed;
}

QCoro::Task<void> ChatGroupCreationDraftController::replaceInvitees(
    QList<ChatGroupInvitee> invitees, ChatGroupCreationPolicy policy)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || draft->createdGroupId)
        co_return;
    // The owner is taken out before the count, so as not to use up a place.
    invitees.removeIf([owner = draft->ownerUserId](const ChatGroupInvitee &each) { return each.userId == owner; });
    QList<ChatGroupInvitee> normalized = normalizeChatGroupInvitees(invitees, true);
    // Counted after normalising; a list that is too long is dropped whole rather than cut to fit.
    if (normalized.size() > chatGroupInviteeLimit(policy))
        co_return;
    co_await apply(draft->copyWith(draftSelectionChanges(std::move(normalized)), now()));
}

QCoro::Task<void> ChatGroupCreationDraftController::updateAvatar(
    std::optional<QString> assetId, std::optional<QString> url)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || draft->createdGroupId)
        co_return;
    const QString asset = assetId ? Text::trim(*assetId) : QString();
    ChatGroupCreationDraftChanges changes;
    // Without an asset id a given URL is ignored as well.
    if (asset.isEmpty()) {
        changes.clearAvatar = true;
    } else {
        changes.avatarAssetId = asset;
        changes.avatarUrl = url ? Text::trim(*url) : QString();
    }
    ChatGroupCreationDraft next = draft->copyWith(changes, now());
    // The new signature exists only once the changed copy does, so dropping the key takes a second
    // copy.
    if (next.payloadSignature() != draft->payloadSignature()) {
        ChatGroupCreationDraftChanges clearing;
        clearing.clearIdempotency = true;
        next = next.copyWith(clearing, now());
    }
    co_await apply(std::move(next));
}

QCoro::Task<std::optional<ChatGroupCreationDraft>> ChatGroupCreationDraftController::prepareSubmission()
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || draft->createdGroupId)
        co_return std::nullopt;
    const QString signature = draft->payloadSignature();
    // A retry with an unchanged payload gets the stored key back without another save.
    if (draft->idempotencyKey && draft->idempotencyPayloadSignature == signature)
        co_return draft;
    ChatGroupCreationDraftChanges changes;
    changes.idempotencyKey = Crypto::uuidV4();
    changes.idempotencyPayloadSignature = signature;
    const ChatGroupCreationDraft next = draft->copyWith(changes, now());
    // The key is saved before the draft is returned; when the save fails, the exception reaches
    // the caller and there is no draft to send.
    co_await apply(next);
    co_return next;
}

QCoro::Task<void> ChatGroupCreationDraftController::markCreated(qint64 groupId)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft || groupId < 1)
        co_return;
    ChatGroupCreationDraftChanges changes;
    changes.createdGroupId = groupId;
    // The marker starts as false, so the first markSdkCreateInvoked() for this group can succeed.
    changes.clientCreateSdkInvoked = false;
    co_await apply(draft->copyWith(changes, now()));
}

QCoro::Task<bool> ChatGroupCreationDraftController::markSdkCreateInvoked(qint64 groupId)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    // Since apply() publishes before it waits, the second of two overlapping calls for group 7
    // already finds the marker set and returns false.
    if (!draft || groupId < 1 || draft->createdGroupId != groupId || draft->clientCreateSdkInvoked == true)
        co_return false;
    ChatGroupCreationDraftChanges changes;
    changes.clientCreateSdkInvoked = true;
    co_await apply(draft->copyWith(changes, now()));
    co_return true;
}

QCoro::Task<bool> ChatGroupCreationDraftController::markSdkCreateDefinitelyNotCreated(qint64 groupId)
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    // Only a set marker can be cleared, so a repeated call returns false; after a clearing,
    // markSdkCreateInvoked() can succeed again.
    if (!draft || groupId < 1 || draft->createdGroupId != groupId || draft->clientCreateSdkInvoked != true)
        co_return false;
    ChatGroupCreationDraftChanges changes;
    changes.clientCreateSdkInvoked = false;
    co_await apply(draft->copyWith(changes, now()));
    co_return true;
}

QCoro::Task<void> ChatGroupCreationDraftController::clear()
{
    const std::optional<ChatGroupCreationDraft> draft = current();
    if (!draft)
        co_return;
    // Owner and persistence are copied out first, as the removal may outlast the controller.
    const qint64 owner = draft->ownerUserId;
    const QPointer<ChatGroupCreationDraftController> self(this);
    const std::shared_ptr<ChatGroupCreationDraftPersistence> persistence = m_persistence;
    // Queued behind the saves still running, so none of them writes the draft back after its removal.
    auto removing = m_writes->enqueue([persistence, owner]() -> QCoro::Task<void> { co_await persistence->clear(owner); });
    co_await std::move(removing);
    // Reached only when the removal succeeded; a failure leaves the published draft as it was and
    // goes to the caller.
    if (self)
        self->setState(AsyncValue<ChatGroupCreationDraft>::data(ChatGroupCreationDraft::empty(owner, self->now())));
}
