/*
 * Recalls a sent message and settles what the user is told about it. revokeMessage() marks the id
 * as being recalled, connects and sends one request, after which the result is a confirmation, a
 * plain failure or an unknown outcome. For an unknown outcome, reconcileUnknownRecall() reads the
 * conversation back up to three times to see whether the message shows as recalled. The
 * recalledMessageIds set is shared with recall events, so it is consulted before and after the
 * waits.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "models/im/im_client_exception.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_recall_outcome_unknown_exception.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <chrono>

namespace {

// The waits before each read-back of an unknown recall: the reads start about 0, 250 and 1,000 ms after the failure.
constexpr std::chrono::milliseconds kRecallReconcileDelays[] = { std::chrono::milliseconds(0),
    std::chrono::milliseconds(250), std::chrono::milliseconds(750) };

// Past the window the service refuses anyway; everything else that cannot be recalled never reaches the menu.
bool recallWindowOnlyReason(const ImMessage &message)
{
    return message.isMine && message.deliveryState == ImMessageDeliveryState::Sent
        && message.visibility == ImMessageVisibility::Normal && message.isOrdinaryRecallableKind();
}

} // namespace

QCoro::Task<void> ConversationPageState::revokeMessage(ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    // The trimmed id is the key in both sets; an id already being recalled or already recalled
    // ends the call without a message.
    const QString id = message.id.trimmed();
    if (id.isEmpty() || m_fields.recallingMessageIds.contains(id) || m_fields.recalledMessageIds.contains(id))
        co_return;
    if (!message.canOfferRecall(m_clock.now())) {
        // When the message meets all other conditions, the elapsed time is taken as the reason and
        // the user is told. In other cases the call ends silently.
        if (recallWindowOnlyReason(message))
            Q_EMIT toastRequested(ConversationPageTexts::kRecallExpired);
        co_return;
    }
    const auto scope = currentSessionScope();
    if (!scope) {
        Q_EMIT toastRequested(ConversationPageTexts::kSessionExpired);
        co_return;
    }
    // Marked before the first wait, so a second call for the same message returns at the check
    // above.
    update([&id](ConversationPageFields &f) { f.recallingMessageIds.insert(id); });

    // The handlers below only record the result, because C++ does not allow co_await inside a
    // catch handler and the read-back has to wait.
    std::exception_ptr failure;
    bool outcomeUnknown = false;
    try {
        requireCurrentSessionScope(*scope);
        const std::shared_ptr<ImConnectionController> controller = connection();
        auto connecting = controller->ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        requireCurrentSessionScope(*scope);
        const std::shared_ptr<ImChatClient> client = chatClient();
        auto revoking = client->revokeMessage(message);
        co_await std::move(revoking);
        if (!self)
            co_return;
        requireCurrentSessionScope(*scope);
        confirmMessageRecalled(id);
        co_return;
    } catch (const ImRecallOutcomeUnknownException &) {
        outcomeUnknown = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // After a session change the result concerns a conversation state that is no longer shown, so
    // no message appears.
    if (!self || !isCurrentSessionScope(*scope))
        co_return;

    if (outcomeUnknown) {
        // Never a second recall request: the outcome is only read back.
        auto reconciling = reconcileUnknownRecall(id, *scope);
        const bool recalled = co_await std::move(reconciling);
        if (!self || !isCurrentSessionScope(*scope))
            co_return;
        if (recalled) {
            confirmMessageRecalled(id);
            co_return;
        }
        // Taking the mark off lets the user start a new recall by hand.
        update([&id](ConversationPageFields &f) { f.recallingMessageIds.remove(id); });
        Q_EMIT toastRequested(ConversationPageTexts::kRecallUnconfirmed);
        co_return;
    }

    // The general text stands unless the failure is an ImClientException, which brings its own
    // message. The pointer is set here, since success and the unknown outcome have both returned
    // already.
    QString text = ConversationPageTexts::kRecallFailed;
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        text = chat.message();
    } catch (...) {
    }
    update([&id](ConversationPageFields &f) { f.recallingMessageIds.remove(id); });
    // A recall event may have confirmed the message meanwhile: then the failure is moot.
    if (!m_fields.recalledMessageIds.contains(id))
        Q_EMIT toastRequested(text);
}

QCoro::Task<bool> ConversationPageState::reconcileUnknownRecall(QString messageId, ConversationPageSessionScope scope)
{
    const QPointer<ConversationPageState> self(this);
    const QString id = messageId.trimmed();
    for (const std::chrono::milliseconds delay : kRecallReconcileDelays) {
        // The first delay is zero and skips the timer, so the first read starts at once. The later
        // waits begin after the previous read has ended, so slow reads push the following ones
        // back.
        if (delay.count() > 0) {
            auto waiting = sleepFor(m_clock, delay);
            co_await std::move(waiting);
            if (!self)
                co_return false;
        }
        if (!m_attached || !isCurrentSessionScope(scope))
            co_return false;
        // A recall event may have arrived during the wait, which answers the question without
        // another read.
        if (m_fields.recalledMessageIds.contains(id))
            co_return true;
        try {
            const std::shared_ptr<ImConnectionController> controller = connection();
            auto connecting = controller->ensureConnected();
            co_await std::move(connecting);
            if (!self)
                co_return false;
            const std::shared_ptr<ImChatClient> client = chatClient();
            auto loading = client->loadMessages(m_args.conversation, kRecallReconcileLoadLimit);
            const QList<ImMessage> loaded = co_await std::move(loading);
            if (!self || !m_attached || !isCurrentSessionScope(scope))
                co_return false;
            // Only a copy with the same id that is also marked recalled counts as proof. A message
            // that is absent or still normal leads to the next attempt.
            for (const ImMessage &copy : loaded) {
                if (copy.id.trimmed() == id && copy.visibility == ImMessageVisibility::Recalled)
                    co_return true;
            }
        } catch (...) {
            // A failed read is one attempt used; the next one follows.
        }
        // A read that threw lands here without having tested the pointer, and the next round uses
        // members again.
        if (!self)
            co_return false;
    }
    // A last look for an event that came in during the third read; without one the recall counts
    // as unconfirmed.
    co_return m_fields.recalledMessageIds.contains(id);
}
