/*
 * Carries a recall from the user's request to its visible result, and takes in recalls the chat
 * service announces. Both paths end in confirmMessageRecalled, which updates the timeline, clears
 * the in-flight mark and tells the rest of the screen. The ids in flight are this holder's own
 * state, while the ids already recalled live in the timeline; a request is refused when either set
 * has the message. The coroutines watch the holder through a QPointer and compare the session
 * scope before showing a result, because the screen may close or the session change while they are
 * suspended.
 */
#include "viewmodels/messages/conversation_recall_holder.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_recall_outcome_unknown_exception.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QPointer>

#include <chrono>

namespace {

// The waits before each read-back of an unknown recall: the reads start about 0, 250 and 1,000 ms after the failure.
constexpr std::chrono::milliseconds kRecallReconcileDelays[]
    = { std::chrono::milliseconds(0), std::chrono::milliseconds(250), std::chrono::milliseconds(750) };

// Past the window the service refuses anyway; everything else that cannot be recalled never reaches the menu.
bool recallWindowOnlyReason(const ImMessage &message)
{
    // These are the conditions that do not depend on the clock. When canOfferRecall has refused
    // and they still hold, the caller takes the message's age as the cause and tells the user.
    return message.isMine && message.deliveryState == ImMessageDeliveryState::Sent
        && message.visibility == ImMessageVisibility::Normal && message.isOrdinaryRecallableKind();
}

} // namespace

ConversationRecallHolder::ConversationRecallHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationRecallState {}, context)
    , m_timeline(timeline)
{
}

ConversationRecallHolder::~ConversationRecallHolder() = default;

void ConversationRecallHolder::handleRecalled(const ImMessageRecalled &recalled)
{
    const QString id = recalled.messageId.trimmed();
    if (!m_context.isAttached() || id.isEmpty())
        return;
    if (recalled.conversationKey && recalled.conversationKey->value() != m_context.conversation().value())
        return;
    // An event without a conversation key counts only if the id is known here: first in the
    // timeline, then in the pins, which may show a message the timeline has not loaded.
    bool confirm = recalled.conversationKey.has_value() || m_timeline.showsMessageWithId(id);
    if (!confirm && m_pinShows(id))
        confirm = true;
    if (confirm)
        confirmMessageRecalled(id);
}

void ConversationRecallHolder::confirmMessageRecalled(const QString &messageId)
{
    if (!m_context.isAttached())
        return;
    m_context.dismissMessageMenu();
    // The timeline comes before the signal, since receivers of messageRecalled rely on the message
    // already being shown as recalled.
    m_timeline.showRecalled(messageId);
    if (state().recallingMessageIds.contains(messageId))
        update([&messageId](ConversationRecallState &f) { f.recallingMessageIds.remove(messageId); });
    Q_EMIT messageRecalled(messageId);
}

QCoro::Task<void> ConversationRecallHolder::revokeMessage(ImMessage message)
{
    const QPointer<ConversationRecallHolder> self(this);
    const QString id = message.id.trimmed();
    const QSet<QString> &recalled = m_timeline.state().recalledMessageIds;
    if (id.isEmpty() || state().recallingMessageIds.contains(id) || recalled.contains(id))
        co_return;
    if (!message.canOfferRecall(m_context.now())) {
        if (recallWindowOnlyReason(message))
            m_context.toast(ConversationPageTexts::kRecallExpired);
        co_return;
    }
    const auto scope = m_context.currentSessionScope();
    if (!scope) {
        m_context.toast(ConversationPageTexts::kSessionExpired);
        co_return;
    }
    // Marked before the first wait, so a second request for the same message returns at the check
    // above. On success confirmMessageRecalled takes the id out; on failure the updates further
    // down do.
    update([&id](ConversationRecallState &f) { f.recallingMessageIds.insert(id); });

    std::exception_ptr failure;
    bool outcomeUnknown = false;
    try {
        m_context.requireCurrentSessionScope(*scope);
        auto connecting = m_context.ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        m_context.requireCurrentSessionScope(*scope);
        const std::shared_ptr<ImChatClient> client = m_context.chatClient();
        auto revoking = client->revokeMessage(message);
        co_await std::move(revoking);
        if (!self)
            co_return;
        m_context.requireCurrentSessionScope(*scope);
        confirmMessageRecalled(id);
        co_return;
    } catch (const ImRecallOutcomeUnknownException &) {
        // Only noted here, because a catch block cannot contain co_await; the read-back runs after
        // it.
        outcomeUnknown = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !m_context.isCurrentSessionScope(*scope))
        co_return;

    if (outcomeUnknown) {
        // Never a second recall request: the outcome is only read back.
        auto reconciling = reconcileUnknownRecall(id, *scope);
        const bool confirmed = co_await std::move(reconciling);
        if (!self || !m_context.isCurrentSessionScope(*scope))
            co_return;
        if (confirmed) {
            confirmMessageRecalled(id);
            co_return;
        }
        // Finding no proof does not mean the recall failed, so the text says unconfirmed. Taking
        // the id out lets the user ask again.
        update([&id](ConversationRecallState &f) { f.recallingMessageIds.remove(id); });
        m_context.toast(ConversationPageTexts::kRecallUnconfirmed);
        co_return;
    }

    QString text = ConversationPageTexts::kRecallFailed;
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        text = chat.message();
    } catch (...) {
    }
    update([&id](ConversationRecallState &f) { f.recallingMessageIds.remove(id); });
    // A recall event may have confirmed the message meanwhile: then the failure is moot.
    if (!m_timeline.state().recalledMessageIds.contains(id))
        m_context.toast(text);
}

QCoro::Task<bool> ConversationRecallHolder::reconcileUnknownRecall(
    QString messageId, ConversationPageSessionScope scope)
{
    const QPointer<ConversationRecallHolder> self(this);
    const QString id = messageId.trimmed();
    // A recall event can arrive while this coroutine is suspended; the timeline then knows the id
    // although no read found it.
    const auto known = [this, &id] { return m_timeline.state().recalledMessageIds.contains(id); };
    for (const std::chrono::milliseconds delay : kRecallReconcileDelays) {
        if (delay.count() > 0) {
            auto waiting = sleepFor(m_context.clock(), delay);
            co_await std::move(waiting);
            if (!self)
                co_return false;
        }
        if (!m_context.isAttached() || !m_context.isCurrentSessionScope(scope))
            co_return false;
        if (known())
            co_return true;
        try {
            auto connecting = m_context.ensureConnected();
            co_await std::move(connecting);
            if (!self)
                co_return false;
            const std::shared_ptr<ImChatClient> client = m_context.chatClient();
            auto loading = client->loadMessages(m_context.conversation(), kRecallReconcileLoadLimit);
            const QList<ImMessage> loaded = co_await std::move(loading);
            if (!self || !m_context.isAttached() || !m_context.isCurrentSessionScope(scope))
                co_return false;
            for (const ImMessage &copy : loaded) {
                // Only a copy marked Recalled is proof. A message that is missing from the loaded
                // page or still normal leaves the question open for the next attempt.
                if (copy.id.trimmed() == id && copy.visibility == ImMessageVisibility::Recalled)
                    co_return true;
            }
        } catch (...) {
            // A failed read is one attempt used; the next one follows.
        }
        // The catch above also swallows a failure that arrives after the holder is gone, so this
        // must be tested before the loop touches m_context again.
        if (!self)
            co_return false;
    }
    // One last look, for an event that came in during the third read.
    co_return known();
}
