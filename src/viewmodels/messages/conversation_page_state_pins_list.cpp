/*
 * Keeps track of which pin the banner shows and carries out what the user does with it: stepping
 * on, going to the message or choosing from the list. Going to a pin scrolls at once if its row is
 * loaded; otherwise the message is fetched by its sequence, merged and scrolled to afterwards. The
 * list and the unpin-all question need the callbacks given to setPinPresenters, and without them
 * those actions do nothing. Marks set before each wait keep the same action from running twice.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_message_merge.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QTimer>

#include <algorithm>

// The pinned-message banner and list: which pin shows, stepping, going to a pin and the list's actions.

std::optional<GroupPinnedMessage> ConversationPageState::displayedPinnedMessage() const
{
    // The index is limited for display only and the stored value is not corrected: with three pins
    // and a stored index of 5, the pin at index 2 is shown.
    if (!m_fields.pinState || m_fields.pinState->items.isEmpty())
        return std::nullopt;
    const QList<GroupPinnedMessage> &items = m_fields.pinState->items;
    return items.at(std::clamp(m_fields.pinIndex, 0, int(items.size()) - 1));
}

// Zero-based place of the displayed pin, found by its id. It is 0 as well when nothing is pinned,
// so the result alone does not tell the two cases apart.
int ConversationPageState::displayedPinPosition() const
{
    const std::optional<GroupPinnedMessage> shown = displayedPinnedMessage();
    if (!shown)
        return 0;
    const QList<GroupPinnedMessage> &items = m_fields.pinState->items;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).id == shown->id)
            return i;
    }
    return 0;
}

void ConversationPageState::cyclePinnedMessage()
{
    if (!m_attached || !m_fields.pinState || m_fields.pinState->items.isEmpty())
        return;
    // With three pins, index 2 leads to 0, and so does a stale 5, as 6 % 3 is 0. Adding the count
    // before the second remainder keeps a negative index in range too.
    const int count = int(m_fields.pinState->items.size());
    // The stored index may lie past the end after a refresh removed pins: stepping goes on from it.
    const int next = count == 1 ? 0 : ((m_fields.pinIndex + 1) % count + count) % count;
    update([next](ConversationPageFields &f) { f.pinIndex = next; });
    fireAndForget(locatePinnedMessage(m_fields.pinState->items.at(next)));
}

// Asks the view to scroll to a row that is already in the list. False means that the message is
// not loaded or that there are no scroll metrics, in which case locatePinnedMessage goes on to
// fetch it.
bool ConversationPageState::scrollToLoadedMessage(const QString &messageId)
{
    const QString id = messageId.trimmed();
    for (const ImMessage &message : std::as_const(m_fields.messages)) {
        if (message.id.trimmed() != id)
            continue;
        if (!m_scrollMetrics)
            return false;
        Q_EMIT scrollToMessageRequested(imMessageIdentity(message));
        return true;
    }
    return false;
}

// Goes to the pinned message, fetching it if its row cannot be scrolled to directly. The fetch
// needs an id, a positive sequence and a session; otherwise the pin is reported as unavailable.
QCoro::Task<void> ConversationPageState::locatePinnedMessage(GroupPinnedMessage pin)
{
    Q_EMIT messageMenuDismissRequested();
    const QString id = pin.providerMessageId.trimmed();
    if (!id.isEmpty() && scrollToLoadedMessage(id))
        co_return;
    const std::optional<qint64> sequence = pin.providerMessageSequence;
    const auto scope = currentSessionScope();
    if (id.isEmpty() || sequence.value_or(0) <= 0 || !scope) {
        if (m_attached)
            Q_EMIT toastRequested(ConversationPageTexts::kPinUnavailable);
        co_return;
    }
    if (m_fields.locatingPinIds.contains(id))
        co_return; // the same message is being fetched already
    const QPointer<ConversationPageState> self(this);
    // Marked before the first wait, so that repeated clicks on one pin start one fetch, while
    // other pins can still be fetched at the same time.
    m_fields.locatingPinIds.insert(id);

    std::optional<QString> toast;
    try {
        const std::shared_ptr<ImChatClient> client = chatClient();
        const std::shared_ptr<ImConnectionController> controller = connection();
        // The operation owns its client, key and sequence, so it does not reach into the page when
        // it runs.
        std::function<QCoro::Task<QList<ImMessage>>()> operation
            = [client, key = m_args.conversation, seq = *sequence] {
                  return client->loadGroupMessagesBySequence(key, { seq });
              };
        auto reading = controller->readWhenConnected<QList<ImMessage>>(std::move(operation));
        const QList<ImMessage> loaded = co_await std::move(reading);
        if (!self)
            co_return;
        if (isCurrentSessionScope(*scope)) {
            // The lookup went by sequence, so the id has to confirm that the pinned message is
            // really among the results before they are merged.
            const bool found = std::any_of(
                loaded.begin(), loaded.end(), [&id](const ImMessage &message) { return message.id.trimmed() == id; });
            if (!found) {
                toast = ConversationPageTexts::kPinUnavailable;
            } else {
                update([this, &loaded](ConversationPageFields &f) { f.messages = mergeMessages(loaded); });
                fireAndForget(resolveGroupProfiles(loaded, scope->generation));
                // The merged rows are laid out on the next turn; only then has the row a place to go to.
                QTimer::singleShot(0, this, [this, scope = *scope, id] {
                    if (isCurrentSessionScope(scope))
                        scrollToLoadedMessage(id);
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
    // Both success and failure lead here, so the pin can be tried again. The toast waits until
    // now, which leaves one place to check the session for it.
    m_fields.locatingPinIds.remove(id);
    if (toast && isCurrentSessionScope(*scope))
        Q_EMIT toastRequested(*toast);
}

void ConversationPageState::setPinPresenters(
    GroupPinnedListPresenter listPresenter, GroupUnpinAllConfirmation confirmation)
{
    m_pinnedListPresenter = std::move(listPresenter);
    m_unpinAllConfirmation = std::move(confirmation);
}

// Opens the list once at a time and then starts the chosen action. An exception counts as no
// choice.
QCoro::Task<void> ConversationPageState::openPinnedMessageList()
{
    if (m_fields.openingPinnedList || !m_attached)
        co_return;
    const QPointer<ConversationPageState> self(this);
    m_fields.openingPinnedList = true;
    std::optional<GroupPinnedListChoice> choice;
    try {
        auto opening = openPinnedMessageListOnce();
        choice = co_await std::move(opening);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Cleared before the action starts, so the list can be opened again while that action is still
    // running.
    m_fields.openingPinnedList = false;
    if (!choice || !m_attached)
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

QCoro::Task<std::optional<GroupPinnedListChoice>> ConversationPageState::openPinnedMessageListOnce()
{
    // Without a presenter, pins or a session there is nothing to show, which the caller treats
    // like a list closed without a choice.
    if (!m_pinnedListPresenter || !m_fields.pinState || m_fields.pinState->items.isEmpty() || !currentSessionScope())
        co_return std::nullopt;
    // The list shows the pins as they are now and does not follow later changes.
    auto presenting = m_pinnedListPresenter(*m_fields.pinState, viewerCanManageMessagePins());
    co_return co_await std::move(presenting);
}

// Allows one unpin-all question at a time. The flag also covers the removal itself, because
// confirmAndUnpinAllOnce awaits it.
QCoro::Task<void> ConversationPageState::confirmAndUnpinAll()
{
    if (m_fields.confirmingUnpinAll || !m_attached)
        co_return;
    const QPointer<ConversationPageState> self(this);
    m_fields.confirmingUnpinAll = true;
    try {
        auto confirming = confirmAndUnpinAllOnce();
        co_await std::move(confirming);
    } catch (...) {
    }
    if (self)
        m_fields.confirmingUnpinAll = false;
}

QCoro::Task<void> ConversationPageState::confirmAndUnpinAllOnce()
{
    // Checked before asking, so the user is not asked about something that cannot be done.
    if (!m_unpinAllConfirmation || !viewerCanManageMessagePins() || m_fields.unpinningAll || !m_fields.pinState
        || m_fields.pinState->items.isEmpty() || !currentSessionScope())
        co_return;
    const QPointer<ConversationPageState> self(this);
    // The version the user confirmed is the one sent, whatever a refresh brings meanwhile.
    const GroupMessagePinState kept = *m_fields.pinState;
    auto asking = m_unpinAllConfirmation(
        ConversationPageTexts::kUnpinAllTitle, ConversationPageTexts::kUnpinAllMessage.arg(kept.items.size()));
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed || !m_attached)
        co_return;
    // unpinAll checks the permission and the running flag again, as both may have changed while
    // the question was open.
    auto removing = unpinAll(kept);
    co_await std::move(removing);
}
