/*
 * Keeps the pinned messages of a group chat in step with the server, and pins, unpins, lists and
 * jumps to them. A change sends the pin version it was based on, shows the pins from the answer
 * and ends in finishPinChange, which reports failures and reopens the page for further changes.
 * Refreshes may overlap with changes, and the version decides which answer is shown. Since the
 * holder or the session can go away during any wait, coroutines keep a QPointer and a session
 * scope and test them before touching state.
 */
#include "viewmodels/messages/conversation_pins_holder.h"

#include "api/chat/group_message_context_repository.h"
#include "api/chat/group_message_context_repository_providers.h"
#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_message_merge.h"
#include "platform/http/request_ids.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "utils/text.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// Both HTTP statuses, Conflict and Precondition Failed, are taken to mean that the version sent is
// outdated.
bool isPinVersionConflict(const ApiException &failure)
{
    return failure.statusCode() == 409 || failure.statusCode() == 412;
}

// Compares the id of the pin, not that of the pinned message. The result is a copy and stays valid
// when the list is replaced.
std::optional<GroupPinnedMessage> pinWithId(const GroupMessagePinState &state, const QString &pinId)
{
    for (const GroupPinnedMessage &item : state.items) {
        if (item.id == pinId)
            return item;
    }
    return std::nullopt;
}

} // namespace

ConversationPinsHolder::ConversationPinsHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationPinsState {}, context)
    , m_timeline(timeline)
{
}

ConversationPinsHolder::~ConversationPinsHolder() = default;

std::shared_ptr<GroupMessageContextRepository> ConversationPinsHolder::pinRepository() const
{
    return m_context.container().read(groupMessageContextRepositoryProvider);
}

// Decides whether a message may be pinned or unpinned now. It is false while any pin change runs,
// because setChanging raises unpinningAll for single changes too.
bool ConversationPinsHolder::canPinMessage(const ImMessage &message) const
{
    if (state().unpinningAll || !m_links.viewerCanManagePins())
        return false;
    if (!message.isOrdinaryRecallableKind() || message.visibility != ImMessageVisibility::Normal)
        return false;
    const QString id = message.id.trimmed();
    if (id.isEmpty() || recalledMessageIds().contains(id) || message.senderId.trimmed().isEmpty())
        return false;
    if (message.kind == ImMessageKind::Text && Text::trim(message.text).isEmpty())
        return false;
    // A missing sequence counts as 0 and is refused, as locatePinnedMessage could not fetch such a
    // message later.
    return message.sequence.value_or(0) > 0;
}

bool ConversationPinsHolder::isCurrentPinnedMessage(const ImMessage &message) const
{
    return state().pinState && state().pinState->findByProviderMessageId(message.id).has_value();
}

// Recalled messages are taken out, but the version stays the server's own, since the next change
// must send exactly that number.
GroupMessagePinState ConversationPinsHolder::withoutRecalledPin(const GroupMessagePinState &state) const
{
    GroupMessagePinState kept { state.pinVersion, {} };
    for (const GroupPinnedMessage &item : state.items) {
        if (!recalledMessageIds().contains(item.providerMessageId.trimmed()))
            kept.items.append(item);
    }
    return kept.items.size() == state.items.size() ? state : kept;
}

// Keeps the user on the same pin when the list is replaced. With A, B, C shown at index 1 and X,
// A, B arriving, B is found at 2; if B is gone the result is 0. It must run before showPins, which
// overwrites the list it compares with.
int ConversationPinsHolder::pinIndexAfterReplacement(const GroupMessagePinState &next) const
{
    if (next.items.isEmpty() || !state().pinState || state().pinState->items.isEmpty())
        return 0;
    const QList<GroupPinnedMessage> &shown = state().pinState->items;
    // The stored index can lie outside the list, so it is brought into range before use; the list
    // is known to be non-empty here.
    const GroupPinnedMessage &entry = shown.at(std::clamp(state().pinIndex, 0, int(shown.size()) - 1));
    for (int i = 0; i < next.items.size(); ++i) {
        if (next.items.at(i).id == entry.id)
            return i;
    }
    return 0;
}

// Returns no preview for anything but text, which leaves the text of the pin to the server's
// answer. The limit counts UTF-16 units, not visible characters.
std::optional<QString> ConversationPinsHolder::pinPreview(const ImMessage &message)
{
    if (message.kind != ImMessageKind::Text)
        return std::nullopt;
    const QString text = Text::trim(message.text);
    if (text.size() <= kPinPreviewMaxUnits)
        return text;
    // Whole code points only: a surrogate pair that would straddle the limit is left out.
    qsizetype end = kPinPreviewMaxUnits;
    // If the last unit kept is the first half of a pair, its second half lies beyond the limit, so
    // the preview ends one unit earlier.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

// Takes pins and order from the server's answer and the preview texts from the page. A message
// just pinned gets its own text, and a pin known from before keeps its earlier one. Where neither
// gives a text, as with a newly pinned image, the answer's preview stays.
GroupMessagePinState ConversationPinsHolder::pinMutationDisplayState(
    const GroupMessagePinState &answer, bool wasPinned, const ImMessage &message, const GroupMessagePinState &before)
{
    const QString messageId = message.id.trimmed();
    GroupMessagePinState shown { answer.pinVersion, {} };
    for (GroupPinnedMessage item : answer.items) {
        std::optional<QString> preview;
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

// The fresh state decides which pins exist and in what order; the previous one only lends texts,
// matched by pin id. A pin unknown to the previous state keeps the fresh text.
GroupMessagePinState ConversationPinsHolder::mergePinPreviews(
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

// Removes the pin of a recalled message from the display without asking the server, so the version
// is unchanged. Returns false when that message is not pinned.
bool ConversationPinsHolder::dropRecalledPin(const QString &messageId)
{
    const std::optional<GroupMessagePinState> &shown = state().pinState;
    if (!shown || !shown->findByProviderMessageId(messageId))
        return false;
    // Built as a separate state, because shown refers into the very state that showPins replaces.
    GroupMessagePinState next { shown->pinVersion, {} };
    for (const GroupPinnedMessage &item : std::as_const(shown->items)) {
        if (item.providerMessageId.trimmed() != messageId.trimmed())
            next.items.append(item);
    }
    showPins(next, pinIndexAfterReplacement(next));
    return true;
}

// Pins and index are set in one update, so that a new list is not combined with the index of the
// old one.
void ConversationPinsHolder::showPins(const GroupMessagePinState &pins, int index)
{
    update([&pins, index](ConversationPinsState &f) {
        f.pinState = pins;
        f.pinIndex = index;
    });
}

// One flag covers pinning, a single unpin and unpinning all, so that these changes do not run side
// by side with the same version.
void ConversationPinsHolder::setChanging(bool changing)
{
    update([changing](ConversationPinsState &f) { f.unpinningAll = changing; });
}

const QSet<QString> &ConversationPinsHolder::recalledMessageIds() const
{
    return m_timeline.state().recalledMessageIds;
}

// Loads the pins and returns the state shown afterwards, or nothing if the load failed or the
// result no longer applies. Errors are swallowed, so callers that do not wait for it get no toast.
QCoro::Task<std::optional<GroupMessagePinState>> ConversationPinsHolder::refreshGroupMessagePin(
    std::optional<qint64> expectedSessionGeneration)
{
    if (!m_context.isGroup() || !m_context.args().chatGroupId || *m_context.args().chatGroupId < 1)
        co_return std::nullopt;
    // A caller that finished a change passes the generation of its own session, so the refresh is
    // dropped if another session has begun since.
    const std::optional<qint64> generation
        = expectedSessionGeneration ? expectedSessionGeneration : m_context.currentSessionGeneration();
    if (!generation)
        co_return std::nullopt;
    const QPointer<ConversationPinsHolder> self(this);
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        auto fetching = repository->fetchPin(*m_context.args().chatGroupId);
        const GroupMessagePinState fetched = co_await std::move(fetching);
        if (!self || !m_context.isAttached() || m_context.currentSessionGeneration() != generation)
            co_return std::nullopt;
        // If version 7 is shown, a late answer with version 6 is ignored, while another 7 is
        // accepted and may bring corrected contents.
        const GroupMessagePinState filtered = withoutRecalledPin(fetched);
        // Refreshes overlap with each other and with changes: an older answer never replaces a newer state.
        if (state().pinState && filtered.pinVersion < state().pinState->pinVersion)
            co_return std::optional<GroupMessagePinState>(state().pinState); // a copy, never a move
        const int index = pinIndexAfterReplacement(filtered);
        showPins(filtered, index);
        co_return filtered;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Shows one toast for a failed change, and none if the session has moved on. The arguments are
// taken by value because they must survive the wait for the refresh.
QCoro::Task<void> ConversationPinsHolder::reportPinFailure(
    std::exception_ptr failure, ConversationPageSessionScope scope, QString general)
{
    const QPointer<ConversationPinsHolder> self(this);
    if (!m_context.isCurrentSessionScope(scope))
        co_return;
    QString text = general;
    // A coroutine cannot co_await inside a catch handler, so the conflict is only noted there and
    // the refresh follows after it.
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
        if (!self || !m_context.isCurrentSessionScope(scope))
            co_return;
        text = ConversationPageTexts::kPinConflict;
    }
    m_context.toast(text);
}

// The common end of the three kinds of change. The flag is lowered after the report, so during a
// conflict no new change starts before the fresh pins have been asked for.
QCoro::Task<void> ConversationPinsHolder::finishPinChange(
    std::exception_ptr failure, ConversationPageSessionScope scope, QString general)
{
    const QPointer<ConversationPinsHolder> self(this);
    if (failure) {
        auto reporting = reportPinFailure(failure, scope, general);
        co_await std::move(reporting);
        if (!self)
            co_return;
    }
    if (m_context.isCurrentSessionScope(scope))
        setChanging(false);
}

QCoro::Task<void> ConversationPinsHolder::toggleMessagePin(ImMessage message)
{
    if (!canPinMessage(message) || !m_context.args().chatGroupId || !message.sequence)
        co_return;
    const auto scope = m_context.currentSessionScope();
    if (!scope) {
        m_context.toast(ConversationPageTexts::kSessionExpired);
        co_return;
    }
    const QPointer<ConversationPinsHolder> self(this);
    const qint64 chatGroupId = *m_context.args().chatGroupId;
    // Raised before the first wait, so a second tap is already refused by canPinMessage.
    setChanging(true);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        GroupMessagePinState base;
        // The pins on screen serve as the base of the change; only without them is a fetch needed.
        // Both the direction of the toggle and the version sent come from this base.
        if (state().pinState) {
            base = *state().pinState;
        } else {
            auto fetching = repository->fetchPin(chatGroupId);
            base = co_await std::move(fetching);
            if (!self)
                co_return;
        }
        m_context.requireCurrentSessionScope(*scope);
        const QString id = message.id.trimmed();
        const std::optional<GroupPinnedMessage> pinned = base.findByProviderMessageId(id);
        // Tested again because a recall may have arrived during the fetch.
        if (recalledMessageIds().contains(id)) {
            m_context.toast(ConversationPageTexts::kPinRecalled);
        } else if (!pinned && base.items.size() >= GroupMessagePinState::kMaxItems) {
            m_context.toast(ConversationPageTexts::kPinLimit);
        } else {
            GroupMessagePinState answer;
            if (pinned) {
                // The version is that of the base, so a change made elsewhere since then is
                // reported as a conflict. The limit tested above concerns adding only; at the
                // limit a pin can still be removed.
                auto unpinning = repository->unpinMessage(chatGroupId, base.pinVersion, RequestIds::next(), pinned->id);
                answer = co_await std::move(unpinning);
            } else {
                GroupMessagePinRequest request;
                request.chatGroupId = chatGroupId;
                request.expectedPinVersion = base.pinVersion;
                // Each attempt gets a new key, so a later tap counts as a new request and not as a
                // repeat of this one.
                request.idempotencyKey = RequestIds::next();
                request.messageKind = ImEnums::name(message.kind);
                request.previewText = pinPreview(message);
                request.providerGroupId = m_context.conversation().targetId;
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
            m_context.requireCurrentSessionScope(*scope);
            // Previews are added first and recalled messages filtered last, as one may have been
            // recalled while the request was under way.
            const GroupMessagePinState shown
                = withoutRecalledPin(pinMutationDisplayState(answer, pinned.has_value(), message, base));
            // Index 0 returns the display to the first pin of the answer, whichever was shown
            // before.
            showPins(shown, 0);
            m_context.toast(pinned ? ConversationPageTexts::kUnpinned : ConversationPageTexts::kPinned);
            // Not waited for: the answer is on screen already, and the refresh only brings later
            // changes.
            fireAndForget(refreshGroupMessagePin(scope->generation));
        }
    } catch (...) {
        // Kept for after the handler, because finishPinChange has to be awaited and that is not
        // allowed inside a catch.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    auto finishing = finishPinChange(failure, *scope, ConversationPageTexts::kPinFailed);
    co_await std::move(finishing);
}

// Sends the version of the state the user confirmed, not the one shown now. If the pins have
// changed since, the server can refuse, and the conflict path shows the new ones.
QCoro::Task<void> ConversationPinsHolder::unpinAll(GroupMessagePinState confirmed)
{
    if (state().unpinningAll || !m_links.viewerCanManagePins())
        co_return;
    const auto scope = m_context.currentSessionScope();
    if (!m_context.args().chatGroupId || !scope)
        co_return;
    const QPointer<ConversationPinsHolder> self(this);
    setChanging(true);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        auto removing = repository->unpinAll(*m_context.args().chatGroupId, confirmed.pinVersion, RequestIds::next());
        const GroupMessagePinState answer = co_await std::move(removing);
        if (!self)
            co_return;
        m_context.requireCurrentSessionScope(*scope);
        // The answer is shown as it came, without restoring previews or filtering, and no refresh
        // follows.
        showPins(answer, 0);
        m_context.toast(ConversationPageTexts::kUnpinnedAll);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    auto finishing = finishPinChange(failure, *scope, ConversationPageTexts::kUnpinAllFailed);
    co_await std::move(finishing);
}

QCoro::Task<void> ConversationPinsHolder::unpinPinnedEntry(GroupPinnedMessage pin)
{
    const auto scope = m_context.currentSessionScope();
    // A pin that a refresh removed while the list was open is simply gone: nothing to do, nothing to say.
    if (state().unpinningAll || !m_links.viewerCanManagePins() || !m_context.args().chatGroupId
        || !state().pinState || !scope || !pinWithId(*state().pinState, pin.id))
        co_return;
    const QPointer<ConversationPinsHolder> self(this);
    // Taken from the pins shown now, not from the list the user chose in, since a refresh may have
    // raised it while the list was open.
    const qint64 version = state().pinState->pinVersion;
    setChanging(true);
    std::exception_ptr failure;
    try {
        const std::shared_ptr<GroupMessageContextRepository> repository = pinRepository();
        auto unpinning = repository->unpinMessage(*m_context.args().chatGroupId, version, RequestIds::next(), pin.id);
        const GroupMessagePinState answer = co_await std::move(unpinning);
        if (!self)
            co_return;
        m_context.requireCurrentSessionScope(*scope);
        // The state is read after the wait, so the previews come from what is on screen at this
        // moment. With no pins shown, the texts of the answer stay.
        const GroupMessagePinState shown
            = withoutRecalledPin(mergePinPreviews(answer, state().pinState.value_or(GroupMessagePinState {})));
        showPins(shown, 0);
        m_context.toast(ConversationPageTexts::kUnpinned);
        fireAndForget(refreshGroupMessagePin(scope->generation));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    auto finishing = finishPinChange(failure, *scope, ConversationPageTexts::kUnpinFailed);
    co_await std::move(finishing);
}

// The index is clamped, not trusted: a stored 4 with two pins left gives the item at 1.
std::optional<GroupPinnedMessage> ConversationPinsHolder::displayedPinnedMessage() const
{
    if (!state().pinState || state().pinState->items.isEmpty())
        return std::nullopt;
    const QList<GroupPinnedMessage> &items = state().pinState->items;
    return items.at(std::clamp(state().pinIndex, 0, int(items.size()) - 1));
}

// Gives the place of the displayed pin by its id. The result is 0 for the first pin and also when
// there is none, so it does not tell the two apart.
int ConversationPinsHolder::displayedPinPosition() const
{
    const std::optional<GroupPinnedMessage> shown = displayedPinnedMessage();
    if (!shown)
        return 0;
    const QList<GroupPinnedMessage> &items = state().pinState->items;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == shown->id)
            return i;
    }
    return 0;
}

void ConversationPinsHolder::cyclePinnedMessage()
{
    if (!m_context.isAttached() || !state().pinState || state().pinState->items.isEmpty())
        return;
    // With three pins, index 2 gives (3 % 3 + 3) % 3 = 0, and a leftover index 5 also gives 0.
    // Adding count before the second remainder keeps the result from being negative.
    const int count = int(state().pinState->items.size());
    // The stored index may lie past the end after a refresh removed pins: stepping goes on from it.
    const int next = count == 1 ? 0 : ((state().pinIndex + 1) % count + count) % count;
    update([next](ConversationPinsState &f) { f.pinIndex = next; });
    // The pin is passed by value, so the search goes on undisturbed when a refresh replaces the
    // list.
    fireAndForget(locatePinnedMessage(state().pinState->items.at(next)));
}

// Scrolls to a pinned message, loading it by its sequence number if it is not in the timeline. A
// loaded row needs neither sequence nor session, so that is tried first.
QCoro::Task<void> ConversationPinsHolder::locatePinnedMessage(GroupPinnedMessage pin)
{
    m_context.dismissMessageMenu();
    const QString id = pin.providerMessageId.trimmed();
    if (!id.isEmpty() && m_timeline.scrollToLoadedMessage(id))
        co_return;
    const std::optional<qint64> sequence = pin.providerMessageSequence;
    const auto scope = m_context.currentSessionScope();
    if (id.isEmpty() || sequence.value_or(0) <= 0 || !scope) {
        if (m_context.isAttached())
            m_context.toast(ConversationPageTexts::kPinUnavailable);
        co_return;
    }
    if (state().locatingPinIds.contains(id))
        co_return; // the same message is being fetched already
    const QPointer<ConversationPinsHolder> self(this);
    // Marks the message as being fetched, so repeated taps do not load it again. Errors are caught
    // below so that the mark is removed while the holder lives.
    update([&id](ConversationPinsState &f) { f.locatingPinIds.insert(id); });

    // The toast is only chosen inside the try and shown at the end, after the mark is removed and
    // the session tested.
    std::optional<QString> toast;
    try {
        const std::shared_ptr<ImChatClient> client = m_context.chatClient();
        const std::shared_ptr<ImConnectionController> controller = m_context.connection();
        // The operation holds copies of the client, key and sequence, so it does not depend on
        // this holder still being there when it runs.
        std::function<QCoro::Task<QList<ImMessage>>()> operation
            = [client, key = m_context.conversation(), seq = *sequence] {
                  return client->loadGroupMessagesBySequence(key, { seq });
              };
        auto reading = controller->readWhenConnected<QList<ImMessage>>(std::move(operation));
        const QList<ImMessage> loaded = co_await std::move(reading);
        if (!self)
            co_return;
        // A result for an earlier session is dropped without merging or toast, but the mark is
        // still removed below.
        if (m_context.isCurrentSessionScope(*scope)) {
            // The messages were asked for by sequence, so the id is compared before the pin counts
            // as found.
            const bool found = std::any_of(
                loaded.begin(), loaded.end(), [&id](const ImMessage &message) { return message.id.trimmed() == id; });
            if (!found) {
                toast = ConversationPageTexts::kPinUnavailable;
            } else {
                m_timeline.mergeIn(loaded);
                fireAndForget(m_links.resolveGroupProfiles(loaded, scope->generation));
                // The merged rows are laid out on the next turn; only then has the row a place to go to.
                QTimer::singleShot(0, this, [this, scope = *scope, id] {
                    // The session may change before the next turn, so it is tested again. With
                    // this as its context, the timer does not fire once the holder is destroyed.
                    if (m_context.isCurrentSessionScope(scope))
                        m_timeline.scrollToLoadedMessage(id);
                });
            }
        }
    } catch (const ApiException &api) {
        toast = api.message();
    } catch (const ImClientException &chat) {
        toast = chat.message();
    } catch (...) {
        toast = ConversationPageTexts::kPinLoadFailed;
    }
    if (!self)
        co_return;
    update([&id](ConversationPinsState &f) { f.locatingPinIds.remove(id); });
    if (toast && m_context.isCurrentSessionScope(*scope))
        m_context.toast(*toast);
}

// An empty function turns its feature off: without a list presenter the list does not open, and
// without a confirmation unpinning all does nothing.
void ConversationPinsHolder::setPinPresenters(
    GroupPinnedListPresenter listPresenter, GroupUnpinAllConfirmation confirmation)
{
    m_pinnedListPresenter = std::move(listPresenter);
    m_unpinAllConfirmation = std::move(confirmation);
}

// Opens the list at most once at a time, then carries out the choice made in it. The work is in
// openPinnedMessageListOnce, so that the flag is lowered in one place whether that returns or
// throws.
QCoro::Task<void> ConversationPinsHolder::openPinnedMessageList()
{
    if (state().openingPinnedList || !m_context.isAttached())
        co_return;
    const QPointer<ConversationPinsHolder> self(this);
    update([](ConversationPinsState &f) { f.openingPinnedList = true; });
    std::optional<GroupPinnedListChoice> choice;
    try {
        auto opening = openPinnedMessageListOnce();
        choice = co_await std::move(opening);
    } catch (...) {
    }
    if (!self)
        co_return;
    update([](ConversationPinsState &f) { f.openingPinnedList = false; });
    // No choice means the list was dismissed, could not be opened or failed; all three end
    // quietly.
    if (!choice || !m_context.isAttached())
        co_return;
    // The list is closed by now; the chosen action runs on the page.
    switch (choice->action) {
    case GroupPinnedListChoice::Action::Locate:
        fireAndForget(locatePinnedMessage(choice->pin));
        break;
    case GroupPinnedListChoice::Action::Unpin:
        fireAndForget(unpinPinnedEntry(choice->pin));
        break;
    case GroupPinnedListChoice::Action::UnpinAll:
        fireAndForget(confirmAndUnpinAll());
        break;
    }
}

QCoro::Task<std::optional<GroupPinnedListChoice>> ConversationPinsHolder::openPinnedMessageListOnce()
{
    if (!m_pinnedListPresenter || !state().pinState || state().pinState->items.isEmpty()
        || !m_context.currentSessionScope())
        co_return std::nullopt;
    // The list shows the pins as they are now and does not follow later changes.
    const auto pinnedListPresenter = m_pinnedListPresenter;
    // The local copy keeps the presenter alive until its task has finished, even if
    // setPinPresenters replaces the member meanwhile.
    auto presenting = pinnedListPresenter(*state().pinState, m_links.viewerCanManagePins());
    co_return co_await std::move(presenting);
}

// Holds the flag around the whole dialog and the removal after it, so a second request cannot open
// another confirmation.
QCoro::Task<void> ConversationPinsHolder::confirmAndUnpinAll()
{
    if (state().confirmingUnpinAll || !m_context.isAttached())
        co_return;
    const QPointer<ConversationPinsHolder> self(this);
    update([](ConversationPinsState &f) { f.confirmingUnpinAll = true; });
    try {
        auto confirming = confirmAndUnpinAllOnce();
        co_await std::move(confirming);
    } catch (...) {
    }
    if (self)
        update([](ConversationPinsState &f) { f.confirmingUnpinAll = false; });
}

QCoro::Task<void> ConversationPinsHolder::confirmAndUnpinAllOnce()
{
    if (!m_unpinAllConfirmation || !m_links.viewerCanManagePins() || state().unpinningAll
        || !state().pinState || state().pinState->items.isEmpty() || !m_context.currentSessionScope())
        co_return;
    const QPointer<ConversationPinsHolder> self(this);
    // The version the user confirmed is the one sent, whatever a refresh brings meanwhile.
    const GroupMessagePinState kept = *state().pinState;
    // Copied for the same reason as the list presenter: the dialog's task may outlast the member.
    const auto unpinAllConfirmation = m_unpinAllConfirmation;
    auto asking = unpinAllConfirmation(
        ConversationPageTexts::kUnpinAllTitle, ConversationPageTexts::kUnpinAllMessage.arg(kept.items.size()));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || !m_context.isAttached())
        co_return;
    // unpinAll tests the permission and the running change once more, since both may have changed
    // while the dialog was open.
    auto removing = unpinAll(kept);
    co_await std::move(removing);
}
