/*
 * Feeds live chat events into the open conversation and brings the page up to date after a
 * reconnect. onEvent screens each event by session, access and conversation, then merges a
 * message, applies a read receipt or passes a recall to confirmMessageRecalled.
 * refreshAfterRecovery is a coroutine, so after each wait it checks that the page object still
 * exists, and it compares the session scope before it publishes results. Fields are changed
 * through update(), except in clearLocalSendHistory, which writes them directly.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_message_merge.h"
#include "providers/provider_container.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/clock_timer.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/c2c_read_state.h"
#include "viewmodels/messages/group_read_state.h"

#include <QTimer>

#include <utility>

namespace {

// With 128 ids remembered, a 129th pushes out the oldest.
constexpr qsizetype kRecalledMessageIdLimit = 128;

// Rethrows the stored failure to learn its type, so the pointer must not be null. A timeout gives
// true; an exception of a type not named here gives false.
bool isTransientRecoveryFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &api) {
        return api.type() == ApiExceptionType::connection || api.type() == ApiExceptionType::timeout
            || api.type() == ApiExceptionType::server;
    } catch (const ImClientException &chat) {
        return chat.kind() == ImFailureKind::Transient;
    } catch (...) {
        return false;
    }
}

// Text is left out because onEvent holds back the echoes of text sends on a separate path.
bool isOwnMediaEcho(const ImMessage &message)
{
    return message.isMine && message.kind != ImMessageKind::Text && message.kind != ImMessageKind::System;
}

} // namespace

void ConversationPageState::onEvent(const ImEvent &event)
{
    if (!currentSessionScope())
        return;
    // Handled ahead of the blocked check, so a receipt still counts while the conversation is
    // blocked, as long as it has not been terminated. In a group it is dropped.
    if (const auto *receipt = std::get_if<ImC2cReadReceipt>(&event)) {
        if (!isGroup() && !isC2cTerminated())
            m_peerReadState->apply(*receipt);
        return;
    }
    // From here on a blocked or ended conversation takes in nothing, recalls included.
    if (isC2cBlocked() || groupAccessEnd())
        return;
    if (const auto *receipt = std::get_if<ImGroupReadReceipt>(&event)) {
        m_groupReadState->apply(*receipt);
        return;
    }
    if (const auto *received = std::get_if<ImMessageReceived>(&event)) {
        const ImMessage &message = received->message;
        if (message.conversationKey.value() != m_args.conversation.value())
            return;
        // Live messages are not mixed into local records. refreshAfterRecovery reads the latest
        // messages itself when it leaves that mode.
        if (!m_attached || m_fields.showingLocalRecords)
            return;
        if (isOwnMediaEcho(message)) {
            // While a media send is pending, the echo waits in heldMediaEchoes instead of
            // appearing in the list. With none pending it is reconciled first and then merged
            // below like other messages.
            if (m_fields.pendingMediaSendId) {
                m_fields.heldMediaEchoes.append(message);
                return;
            }
            reconcileMediaEcho(message);
        }
        // The same holding rule for text: any own text that arrives during a pending text send
        // waits, so it does not show up beside the entry being sent.
        if (message.isMine && message.kind == ImMessageKind::Text && m_fields.pendingTextSendId) {
            m_fields.heldTextEchoes.append(message);
            return;
        }
        // Measured before the merge, because a longer list would change the answer.
        const bool nearBottom = nearMessageBottom();
        const QString id = message.id.trimmed();
        // A message already shown is merged again, but it neither raises the counter nor scrolls
        // the page.
        bool isNew = true;
        for (const ImMessage &shown : std::as_const(m_fields.messages)) {
            if (shown.id.trimmed() == id) {
                isNew = false;
                break;
            }
        }
        // For a reader who has scrolled up, a new message takes the counter from 2 to 3; the same
        // id delivered once more leaves it at 3.
        update([this, &message, nearBottom, isNew](ConversationPageFields &f) {
            f.messages = mergeMessages({ message });
            if (!nearBottom && isNew)
                ++f.newMessageCount;
        });
        if (isGroup())
            fireAndForget(resolveGroupProfiles({ message }));
        if (!message.isMine)
            fireAndForget(markConversationRead());
        if (nearBottom && isNew)
            scrollToBottom();
        return;
    }
    if (const auto *recalled = std::get_if<ImMessageRecalled>(&event)) {
        const QString id = recalled->messageId.trimmed();
        if (!m_attached || id.isEmpty())
            return;
        if (recalled->conversationKey && recalled->conversationKey->value() != m_args.conversation.value())
            return;
        // A recall that names this conversation is accepted even if the message is not on screen.
        // One without a conversation key could belong elsewhere, so it needs a match among the
        // shown messages or in the current pin.
        bool confirm = recalled->conversationKey.has_value();
        if (!confirm) {
            for (const ImMessage &shown : std::as_const(m_fields.messages)) {
                if (shown.id.trimmed() == id) {
                    confirm = true;
                    break;
                }
            }
        }
        if (!confirm && m_fields.pinState && m_fields.pinState->findByProviderMessageId(id))
            confirm = true;
        if (confirm)
            confirmMessageRecalled(id);
    }
}

// Expects a trimmed id, since it is compared with the trimmed id of the reply target. A repeated
// recall does no harm: the id is remembered once and the other steps run again.
void ConversationPageState::confirmMessageRecalled(const QString &messageId)
{
    if (!m_attached)
        return;
    Q_EMIT messageMenuDismissRequested();
    bool pinsChanged = false;
    update([this, &messageId, &pinsChanged](ConversationPageFields &f) {
        // The set and the order list must hold the same ids. A duplicate in the list would later
        // evict an id from the set while the list still carried it.
        if (!f.recalledMessageIds.contains(messageId)) {
            f.recalledMessageIds.insert(messageId);
            f.recalledMessageOrder.append(messageId);
            while (f.recalledMessageOrder.size() > kRecalledMessageIdLimit)
                f.recalledMessageIds.remove(f.recalledMessageOrder.takeFirst());
        }
        f.recallingMessageIds.remove(messageId);
        f.messages = recallImMessage(f.messages, messageId);
        if (f.replyTarget && f.replyTarget->id.trimmed() == messageId)
            f.replyTarget.reset();
        pinsChanged = dropRecalledPin(f, messageId);
    });
    // Started after the update, so the refresh begins from fields that no longer hold the recalled
    // pin.
    if (pinsChanged)
        fireAndForget(refreshGroupMessagePin());
}

// Runs one recovery at a time: the recovering flag is set before the first wait and turns away a
// second call.
QCoro::Task<void> ConversationPageState::refreshAfterRecovery()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope || m_fields.recovering)
        co_return;
    update([](ConversationPageFields &f) {
        f.recovering = true;
        f.captureRetryCount = 0;
    });
    m_groupReadState->invalidateQueries();
    refreshFriendRemarks();
    std::exception_ptr failure;
    try {
        if (isGroup()) {
            auto verifying = loadGroupContext();
            const ConversationGroupContext context = co_await std::move(verifying);
            if (!self)
                co_return;
            if (isCurrentSessionScope(*scope))
                update([&context](ConversationPageFields &f) { f.groupDetail = context.detail; });
        } else {
            auto synchronizing = synchronizeC2cGuard();
            co_await std::move(synchronizing);
            if (!self)
                co_return;
        }
        requireCurrentSessionScope(*scope);
        auto reading = readLatestMessages(kHistoryPageSize);
        const QList<ImMessage> latest = co_await std::move(reading);
        if (!self)
            co_return;
        if (isCurrentSessionScope(*scope) && !conversationClosed()) {
            update([this, &latest](ConversationPageFields &f) {
                f.showingLocalRecords = false;
                f.error = nullptr;
                f.messages = mergeMessages(latest);
            });
            fireAndForget(markConversationRead());
        }
    } catch (...) {
        // Kept until after the handler, where the page's existence is checked before its fields
        // are read.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Local records survive a passing failure such as a timeout, but give way to the error when
    // the failure is of another kind. If live messages were showing, they stay and no error is
    // set.
    if (failure && isCurrentSessionScope(*scope) && m_fields.showingLocalRecords
        && !isTransientRecoveryFailure(failure)) {
        update([&failure](ConversationPageFields &f) {
            f.messages.clear();
            f.showingLocalRecords = false;
            f.error = failure;
        });
    }
    // Cleared even if the session has changed meanwhile; a flag left set would shut out later
    // recoveries.
    update([](ConversationPageFields &f) { f.recovering = false; });
    if (isGroup() && isCurrentSessionScope(*scope) && !m_fields.error && !m_fields.showingLocalRecords
        && !groupAccessEnd())
        fireAndForget(prepareCaptureContext(true));
}

// Waits for the next turn of the event loop, so handlers that are still running can finish
// changing the shared state first. Passing this as context cancels the call if the page is
// destroyed.
void ConversationPageState::reloadAfterGuardReopened()
{
    const auto scope = currentSessionScope();
    if (!scope)
        return;
    // Other changes of the same turn may have happened by then, so every condition is checked again.
    QTimer::singleShot(0, this, [this, scope = *scope] {
        if (isCurrentSessionScope(scope) && !m_fields.loading && !m_fields.recovering && !isC2cTerminated()
            && guardSyncReady())
            fireAndForget(connectAndLoad());
    });
}

// Writes the fields without update(). The callers, endConversation and
// handleSessionIdentityChanged, follow with an update() of their own.
void ConversationPageState::clearLocalSendHistory()
{
    // Raised first, so work that noted the earlier number can tell that its history is gone.
    ++m_fields.historyEpoch;
    // The send still running belongs to the cleared history: its wait line must not come up later.
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    m_fields.slowSendNotice = false;
    m_fields.textSendMessageIds.clear();
    m_fields.failureCodes.clear();
    m_fields.mediaDrafts.clear();
    m_fields.heldTextEchoes.clear();
    m_fields.heldMediaEchoes.clear();
    fireAndForget(stopVoicePlayback());
    // Comes last, once the drafts and held echoes have been dropped.
    releaseIdleMediaSources();
}

void ConversationPageState::refreshFriendRemarks()
{
    if (!m_attached || !currentSessionScope())
        return;
    const std::shared_ptr<FriendConversationRemarks> remarks = m_container.read(friendConversationRemarksProvider.notifier());
    if (!remarks)
        return;
    // Failures leave the remarks published before; the title falls back by itself.
    fireAndForget(remarks->refresh(), [](std::exception_ptr) {});
}
