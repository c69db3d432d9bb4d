/*
 * Loads and changes the pinned messages of a group chat and prepares the preview texts shown for
 * them. Each change sends the pin version it was based on, and a version conflict leads to a
 * refresh and a message asking the user to act again. The changes share the flag unpinningAll, so
 * while one runs the others are turned away. An answer replaces m_fields.pinState, after single
 * changes with recalled messages filtered out and shown previews carried over. Pinning or
 * unpinning a single message is also followed by a background refresh.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/chat/group_message_context_repository.h"
#include "api/chat/group_message_context_repository_providers.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "platform/http/request_ids.h"
#include "providers/provider_container.h"
#include "utils/text.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <algorithm>

namespace {

// HTTP 409 (Conflict) and 412 (Precondition Failed) are both taken to mean that the pins have
// changed since the version that was sent.
bool isPinVersionConflict(const ApiException &failure)
{
    return failure.statusCode() == 409 || failure.statusCode() == 412;
}

// Searches by the pin's own id, not by the id of the pinned message. The result is a copy, so it
// stays valid when the state is replaced.
std::optional<GroupPinnedMessage> pinWithId(const GroupMessagePinState &state, const QString &pinId)
{
    for (const GroupPinnedMessage &item : state.items) {
        if (item.id == pinId)
            return item;
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<GroupMessageContextRepository> ConversationPageState::pinRepository() const
{
    return m_container.read(groupMessageContextRepositoryProvider);
}

// Gate for toggleMessagePin. As the toggle also removes pins, these conditions hold for unpinning
// through it as well.
bool ConversationPageState::canPinMessage(const ImMessage &message) const
{
    // Despite its name, the flag is set during any pin change and not only while all pins are
    // being removed.
    if (m_fields.unpinningAll || !viewerCanManageMessagePins())
        return false;
    if (!message.isOrdinaryRecallableKind() || message.visibility != ImMessageVisibility::Normal)
        return false;
    const QString id = message.id.trimmed();
    if (id.isEmpty() || m_fields.recalledMessageIds.contains(id) || message.senderId.trimmed().isEmpty())
        return false;
    // A text message of blanks alone would have nothing to show as a preview.
    if (message.kind == ImMessageKind::Text && Text::trim(message.text).isEmpty())
        return false;
    // A missing sequence counts as 0 and is refused like a negative one. The pin request carries
    // the sequence, and locatePinnedMessage later needs a positive one to fetch the message.
    return message.sequence.value_or(0) > 0;
}

bool ConversationPageState::isCurrentPinnedMessage(const ImMessage &message) const
{
    // False is also the answer while no pin state has been loaded, so it does not prove that the
    // message is not pinned.
    return m_fields.pinState && m_fields.pinState->findByProviderMessageId(message.id).has_value();
}

// Leaves out pins whose message is known here to be recalled, as an answer may still list them.
// The version is kept, so later comparisons and changes still refer to the state that was
// received.
GroupMessagePinState ConversationPageState::withoutRecalledPin(const GroupMessagePinState &state) const
{
    GroupMessagePinState kept { state.pinVersion, {} };
    for (const GroupPinnedMessage &item : state.items) {
        if (!m_fields.recalledMessageIds.contains(item.providerMessageId.trimmed()))
            kept.items.append(item);
    }
    return kept.items.size() == state.items.size() ? state : kept;
}

// Keeps the banner on the same pin when the list is replaced. If C is shown out of A, B, C and the
// new list is A, C, the result is 1; if C is gone, it is 0. It reads the old state, so it has to
// be called before that state is overwritten.
int ConversationPageState::pinIndexAfterReplacement(const GroupMessagePinState &next) const
{
    if (next.items.isEmpty() || !m_fields.pinState || m_fields.pinState->items.isEmpty())
        return 0;
    const QList<GroupPinnedMessage> &shown = m_fields.pinState->items;
    // The stored index can lie past the end, so it is limited in the same way as for the displayed
    // pin.
    const GroupPinnedMessage &entry = shown.at(std::clamp(m_fields.pinIndex, 0, int(shown.size()) - 1));
    for (int i = 0; i < next.items.size(); ++i) {
        if (next.items.at(i).id == entry.id)
            return i;
    }
    return 0;
}

// Builds the preview from the trimmed text, cut to kPinPreviewMaxUnits UTF-16 units. Other kinds
// of message give nullopt, so that the preview in the answer is left as it is.
std::optional<QString> ConversationPageState::pinPreview(const ImMessage &message)
{
    if (message.kind != ImMessageKind::Text)
        return std::nullopt;
    const QString text = Text::trim(message.text);
    if (text.size() <= kPinPreviewMaxUnits)
        return text;
    // Whole code points only: a surrogate pair that would straddle the limit is left out.
    qsizetype end = kPinPreviewMaxUnits;
    // If the limit were 4 and the fourth unit opened a surrogate pair, the cut would move to 3, as
    // half a pair is not a valid character.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Takes version and items from the answer but prefers preview texts already known here: for a
// message just pinned, the one made from the message itself, and for the other pins, the one shown
// before. Where neither exists, the text in the answer stays.
GroupMessagePinState ConversationPageState::pinMutationDisplayState(const GroupMessagePinState &answer,
    bool wasPinned, const ImMessage &message, const GroupMessagePinState &before)
{
    const QString messageId = message.id.trimmed();
    GroupMessagePinState shown { answer.pinVersion, {} };
    for (GroupPinnedMessage item : answer.items) {
        std::optional<QString> preview;
        // For a newly pinned message that is not text, the preview stays empty here and the second
        // branch is not tried, so the answer's text is used.
        if (!wasPinned && item.providerMessageId.trimmed() == messageId)
            preview = pinPreview(message);
        else if (const auto previous = pinWithId(before, item.id))
            preview = previous->previewText;
        if (preview)
            item.previewText = *preview;
        shown.items.append(item);
    }
    return shown;
}

// Counterpart of pinMutationDisplayState for removing an entry from the list, where no message is
// at hand to make a preview from.
GroupMessagePinState ConversationPageState::mergePinPreviews(
    const GroupMessagePinState &fresh, const GroupMessagePinState &previous)
{
    GroupMessagePinState merged { fresh.pinVersion, {} };
    for (GroupPinnedMessage item : fresh.items) {
        if (const auto earlier = pinWithId(previous, item.id))
            item.previewText = earlier->previewText; // the text already shown wins, even an empty one
        merged.items.append(item);
    }
    return merged;
}

// Removes the pin of a recalled message from the given fields and returns whether there was one.
// The version stays the same because this is only a local change, so a refresh that brings an
// equal version is still accepted.
bool ConversationPageState::dropRecalledPin(ConversationPageFields &fields, const QString &messageId) const
{
    if (!fields.pinState || !fields.pinState->findByProviderMessageId(messageId))
        return false;
    GroupMessagePinState next { fields.pinState->pinVersion, {} };
    for (const GroupPinnedMessage &item : std::as_const(fields.pinState->items)) {
        if (item.providerMessageId.trimmed() != messageId.trimmed())
            next.items.append(item);
    }
    // Worked out before the next line, because the helper compares against the state that is still
    // in place.
    fields.pinIndex = pinIndexAfterReplacement(next);
    fields.pinState = std::move(next);
    return true;
}

// Fetches the pins and publishes them unless a newer state is already shown. It gives nullopt
// outside a group, without a session, after the page has gone and on any error; errors reach
// neither the caller nor the user.
QCoro::Task<std::optional<GroupMessagePinState>> ConversationPageState::refreshGroupMessagePin(
    std::optional<qint64> expectedSessionGeneration)
{
    if (!isGroup() || !m_args.chatGroupId || *m_args.chatGroupId < 1)
        co_return std::nullopt;
    // A caller can pass the generation in which its change was made, which ties the refresh to
    // that session instead of the one current at the start.
    const std::optional<qint64> generation
        = expectedSessionGeneration ? expectedSessionGeneration : currentSessionGeneration();
    if (!generation)
        co_return std::nullopt;
    const QPointer<ConversationPageState> self(this);
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        auto fetching = repository->fetchPin(*m_args.chatGroupId);
        const GroupMessagePinState fetched = co_await std::move(fetching);
        if (!self || !m_attached || currentSessionGeneration() != generation)
            co_return std::nullopt;
        // If version 7 is shown and version 6 arrives, the answer is dropped and the state with
        // version 7 is returned. An equal version is accepted.
        const GroupMessagePinState filtered = withoutRecalledPin(fetched);
        // Refreshes overlap with each other and with changes: an older answer never replaces a newer state.
        if (m_fields.pinState && filtered.pinVersion < m_fields.pinState->pinVersion)
            co_return std::optional<GroupMessagePinState>(m_fields.pinState); // a copy, never a move
        // Computed before the update, while the old pins are still there to compare with.
        const int index = pinIndexAfterReplacement(filtered);
        update([&filtered, index](ConversationPageFields &f) {
            f.pinState = filtered;
            f.pinIndex = index;
        });
        co_return filtered;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Chooses the text for a failed change: the API's own message, the caller's general text for other
// errors, or the conflict text after a refresh. Nothing is shown once the session has changed. The
// failure must not be null, as it is rethrown to find its type.
QCoro::Task<void> ConversationPageState::reportPinFailure(
    std::exception_ptr failure, ConversationPageSessionScope scope, QString general)
{
    const QPointer<ConversationPageState> self(this);
    if (!isCurrentSessionScope(scope))
        co_return;
    QString text = general;
    bool conflict = false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &api) {
        conflict = isPinVersionConflict(api);
        text = api.message();
    } catch (...) {
    }
    if (conflict) {
        // The pins moved on: show the fresh state first, then ask the user to act on it again.
        auto refreshing = refreshGroupMessagePin();
        co_await std::move(refreshing);
        if (!self || !isCurrentSessionScope(scope))
            co_return;
        text = ConversationPageTexts::kPinConflict;
    }
    Q_EMIT toastRequested(text);
}

// Pins the message, or unpins it if the base state already lists it. The change is decided on one
// base state, whose version is sent along, so that pins changed elsewhere show up as a conflict.
QCoro::Task<void> ConversationPageState::toggleMessagePin(ImMessage message)
{
    if (!canPinMessage(message) || !m_args.chatGroupId || !message.sequence)
        co_return;
    const auto scope = currentSessionScope();
    if (!scope) {
        Q_EMIT toastRequested(ConversationPageTexts::kSessionExpired);
        co_return;
    }
    const QPointer<ConversationPageState> self(this);
    const qint64 chatGroupId = *m_args.chatGroupId;
    // Set before the first wait, so that a second click or another pin change is refused while
    // this one runs.
    update([](ConversationPageFields &f) { f.unpinningAll = true; });
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        GroupMessagePinState base;
        // Without a loaded state the pins are fetched first, as both the choice between pin and
        // unpin and the version to send depend on them.
        if (m_fields.pinState) {
            base = *m_fields.pinState;
        } else {
            auto fetching = repository->fetchPin(chatGroupId);
            base = co_await std::move(fetching);
            if (!self)
                co_return;
        }
        requireCurrentSessionScope(*scope);
        const QString id = message.id.trimmed();
        const std::optional<GroupPinnedMessage> pinned = base.findByProviderMessageId(id);
        // Checked again because the message can be recalled while the pins are being fetched.
        if (m_fields.recalledMessageIds.contains(id)) {
            // The limit applies only to a new pin, so an entry can still be removed from a full
            // list.
            Q_EMIT toastRequested(ConversationPageTexts::kPinRecalled);
        } else if (!pinned && base.items.size() >= GroupMessagePinState::kMaxItems) {
            Q_EMIT toastRequested(ConversationPageTexts::kPinLimit);
        } else {
            GroupMessagePinState answer;
            if (pinned) {
                auto unpinning = repository->unpinMessage(chatGroupId, base.pinVersion, RequestIds::next(), pinned->id);
                answer = co_await std::move(unpinning);
            } else {
                GroupMessagePinRequest request;
                request.chatGroupId = chatGroupId;
                request.expectedPinVersion = base.pinVersion;
                // Each attempt gets its own key, so a new try by the user counts as a new request.
                request.idempotencyKey = RequestIds::next();
                request.messageKind = ImEnums::name(message.kind);
                request.previewText = pinPreview(message);
                request.providerGroupId = m_args.conversation.targetId;
                request.providerMessageId = message.id;
                request.providerMessageRandom = message.random;
                request.providerMessageSequence = message.sequence;
                request.senderImUserId = message.senderId;
                request.sentAt = message.sentAt;
                auto pinning = repository->pinMessage(std::move(request));
                answer = co_await std::move(pinning);
            }
            if (!self)
                co_return;
            requireCurrentSessionScope(*scope);
            // Previews are taken from the base the change was made on. The recall filter runs
            // last, as a recall may have come in while the request was under way.
            const GroupMessagePinState shown
                = withoutRecalledPin(pinMutationDisplayState(answer, pinned.has_value(), message, base));
            update([&shown](ConversationPageFields &f) {
                f.pinState = shown;
                f.pinIndex = 0;
            });
            Q_EMIT toastRequested(pinned ? ConversationPageTexts::kUnpinned : ConversationPageTexts::kPinned);
            // Runs on its own after the toast and is bound to the session in which the change was
            // made.
            fireAndForget(refreshGroupMessagePin(scope->generation));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Reporting a conflict also refreshes the pins, so the flag is cleared only after that has
    // finished.
    if (failure) {
        auto reporting = reportPinFailure(failure, *scope, ConversationPageTexts::kPinFailed);
        co_await std::move(reporting);
        if (!self)
            co_return;
    }
    if (isCurrentSessionScope(*scope))
        update([](ConversationPageFields &f) { f.unpinningAll = false; });
}

// Removes all pins for the state the user confirmed. Its version is sent instead of the current
// one, so pins added after the question was asked lead to a conflict and are not removed unseen.
QCoro::Task<void> ConversationPageState::unpinAll(GroupMessagePinState confirmed)
{
    if (m_fields.unpinningAll || !viewerCanManageMessagePins())
        co_return;
    const auto scope = currentSessionScope();
    if (!m_args.chatGroupId || !scope)
        co_return;
    const QPointer<ConversationPageState> self(this);
    update([](ConversationPageFields &f) { f.unpinningAll = true; });
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        auto removing = repository->unpinAll(*m_args.chatGroupId, confirmed.pinVersion, RequestIds::next());
        const GroupMessagePinState answer = co_await std::move(removing);
        if (!self)
            co_return;
        // An answer that arrives in another session must not replace the pins shown there.
        requireCurrentSessionScope(*scope);
        update([&answer](ConversationPageFields &f) {
            f.pinState = answer;
            f.pinIndex = 0;
        });
        Q_EMIT toastRequested(ConversationPageTexts::kUnpinnedAll);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        auto reporting = reportPinFailure(failure, *scope, ConversationPageTexts::kUnpinAllFailed);
        co_await std::move(reporting);
        if (!self)
            co_return;
    }
    if (isCurrentSessionScope(*scope))
        update([](ConversationPageFields &f) { f.unpinningAll = false; });
}

// Removes one entry chosen in the pin list. Unlike unpinAll it sends the version current now,
// since the chosen pin is looked up in that state first.
QCoro::Task<void> ConversationPageState::unpinPinnedEntry(GroupPinnedMessage pin)
{
    const auto scope = currentSessionScope();
    // A pin that a refresh removed while the list was open is simply gone: nothing to do, nothing to say.
    if (m_fields.unpinningAll || !viewerCanManageMessagePins() || !m_args.chatGroupId || !m_fields.pinState || !scope
        || !pinWithId(*m_fields.pinState, pin.id))
        co_return;
    const QPointer<ConversationPageState> self(this);
    // Read before the wait, so that the version sent is the one in which the pin was just found.
    const qint64 version = m_fields.pinState->pinVersion;
    update([](ConversationPageFields &f) { f.unpinningAll = true; });
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        auto unpinning = repository->unpinMessage(*m_args.chatGroupId, version, RequestIds::next(), pin.id);
        const GroupMessagePinState answer = co_await std::move(unpinning);
        if (!self)
            co_return;
        requireCurrentSessionScope(*scope);
        // The previews come from the state shown after the wait, which a refresh may have replaced
        // meanwhile; if there is none, the texts in the answer stay.
        const GroupMessagePinState shown
            = withoutRecalledPin(mergePinPreviews(answer, m_fields.pinState.value_or(GroupMessagePinState {})));
        update([&shown](ConversationPageFields &f) {
            f.pinState = shown;
            f.pinIndex = 0;
        });
        Q_EMIT toastRequested(ConversationPageTexts::kUnpinned);
        fireAndForget(refreshGroupMessagePin(scope->generation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The general text says that unpinning failed; it is used only for errors that do not come
    // from the API.
    if (failure) {
        auto reporting = reportPinFailure(failure, *scope, ConversationPageTexts::kUnpinFailed);
        co_await std::move(reporting);
        if (!self)
            co_return;
    }
    if (isCurrentSessionScope(*scope))
        update([](ConversationPageFields &f) { f.unpinningAll = false; });
}
