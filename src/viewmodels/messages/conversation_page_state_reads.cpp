/*
 * Reports to the chat client that a conversation has been read, and syncs read receipts for
 * groups. markConversationRead() is the entry: it notifies the reporters and, for a group, also
 * sends the unread reset directly. The two sending coroutines connect first and then check the
 * session and the page conditions again, because both can change while the connection is being
 * made.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/group_read_state.h"

#include <utility>

QCoro::Task<void> ConversationPageState::markConversationRead()
{
    m_groupReadReporter->request();
    if (!isGroup()) {
        m_readReporter->request();
        co_return;
    }
    // A group's unread count is cleared at once; only its receipts wait for the page to be seen.
    auto marking = sendConversationRead();
    co_await std::move(marking);
}

bool ConversationPageState::canReportC2cRead() const
{
    // The app state may not be known yet; an empty m_appResumed counts as resumed, so it does not
    // hold reports back.
    return m_attached && !m_fields.loading && !m_fields.showingLocalRecords && !m_fields.error && !isC2cTerminated()
        && currentSessionScope().has_value() && m_routeCurrent && m_appResumed.value_or(true);
}

bool ConversationPageState::canReportGroupRead() const
{
    return isGroup() && !groupAccessEnd() && canReportC2cRead();
}

QCoro::Task<bool> ConversationPageState::sendConversationRead()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope)
        co_return false;
    // This condition applies to one-to-one chats only. A group's unread count is reset even while
    // the page is loading or covered by another route.
    if (!isGroup() && !canReportC2cRead())
        co_return false;
    try {
        const std::shared_ptr<ImConnectionController> controller = connection();
        auto connecting = controller->ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return false;
        requireCurrentSessionScope(*scope);
        // The page may have been covered or the chat ended during the connection wait, so the
        // condition is tested a second time just before the call.
        if (!isGroup() && !canReportC2cRead())
            co_return false;
        const std::shared_ptr<ImChatClient> client = chatClient();
        auto marking = client->markConversationRead(m_args.conversation);
        co_await std::move(marking);
    } catch (...) {
        co_return false;
    }
    // A mark that went through still yields false if the session changed while it was under way.
    co_return self &&isCurrentSessionScope(*scope);
}

QCoro::Task<bool> ConversationPageState::syncGroupReadReceipts()
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope || !canReportGroupRead())
        co_return false;
    try {
        const std::shared_ptr<ImConnectionController> controller = connection();
        auto connecting = controller->ensureConnected();
        co_await std::move(connecting);
    } catch (...) {
        co_return false;
    }
    if (!self || !isCurrentSessionScope(*scope) || !canReportGroupRead())
        co_return false;
    const std::shared_ptr<ImChatClient> client = chatClient();
    // Handed to the sync so that it can ask between its own steps; the guarded pointer and the
    // copied scope keep the test usable after the page is gone.
    std::function<bool()> canContinue = [self, scope = *scope] {
        return self && self->isCurrentSessionScope(scope) && self->canReportGroupRead();
    };
    // Both functions hold the client by shared pointer, which keeps it alive for as long as the
    // sync keeps them.
    GroupReadState::ReceiptLoader load = [client](QStringList ids) { return client->loadGroupReadReceipts(ids); };
    GroupReadState::ReadReporter report = [client](QStringList ids) { return client->reportGroupReadReceipts(ids); };
    auto syncing = m_groupReadState->sync(std::move(canContinue), m_fields.messages, std::move(load), std::move(report));
    const bool synced = co_await std::move(syncing);
    co_return synced && self && isCurrentSessionScope(*scope);
}
