/*
 * Backs the panel that shows who has read a group message. showGroupReadMembers notes the session
 * scope and asks for the panel, readMembersSources gives it callbacks tied to that scope, and
 * readMembersClosed releases both. Refreshed counts are filtered and then applied to the same
 * group read state that live receipts update.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "models/im/im_client_exception.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/group_read_state.h"

#include <utility>

namespace {

ImClientException readCountFailure(const QString &message)
{
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

} // namespace

// Opens one panel at a time, and only for an own, normally visible message that asked for
// receipts.
void ConversationPageState::showGroupReadMembers(const ImMessage &message)
{
    const auto scope = currentSessionScope();
    if (m_fields.showingReadMembers || !scope || !isGroup())
        return;
    if (!message.isMine || !message.needsReadReceipt || message.visibility != ImMessageVisibility::Normal)
        return;
    // Stored before the signal goes out, because a directly connected receiver may call
    // readMembersSources at once.
    m_readMembersScope = scope;
    update([](ConversationPageFields &f) { f.showingReadMembers = true; });
    Q_EMIT groupReadMembersRequested(message);
}

void ConversationPageState::readMembersClosed()
{
    m_readMembersScope.reset();
    if (m_fields.showingReadMembers)
        update([](ConversationPageFields &f) { f.showingReadMembers = false; });
}

// The callbacks hold copies and a guarded pointer, so they can outlive the page. Call it while the
// panel is open: without a stored scope, a placeholder with generation -1 is used.
GroupReadMembersController::Sources ConversationPageState::readMembersSources(const ImMessage &message)
{
    const QPointer<ConversationPageState> self(this);
    const ConversationPageSessionScope scope = m_readMembersScope.value_or(ConversationPageSessionScope { {}, -1 });
    const std::shared_ptr<ImChatClient> client = chatClient();
    const QString messageId = message.id;
    GroupReadMembersController::Sources sources;
    // Needs only the shared client and its copy of the message, so pages can be loaded without
    // touching the page object.
    sources.loadPage = [client, message](bool read, QString cursor) {
        return client->loadGroupReadMembers(message, std::move(cursor), read);
    };
    sources.refreshCounts = [self, messageId, scope]() -> QCoro::Task<void> {
        if (!self)
            throw readCountFailure(ConversationPageTexts::kReadCountsUnavailable);
        auto refreshing = self->refreshGroupReadCounts(messageId, scope);
        co_await std::move(refreshing);
    };
    sources.isActive = [self, messageId, scope] { return self && self->groupReadMembersValid(messageId, scope); };
    return sources;
}

// The panel stays valid only while the message is in the list and visible. A recalled message, or
// one no longer in the list, ends it.
bool ConversationPageState::groupReadMembersValid(const QString &messageId, const ConversationPageSessionScope &scope) const
{
    if (!isCurrentSessionScope(scope) || groupAccessEnd())
        return false;
    for (const ImMessage &shown : m_fields.messages) {
        if (shown.id == messageId)
            return shown.visibility == ImMessageVisibility::Normal;
    }
    return false;
}

// Both parameters are copies because they are needed after the wait. A scope already out of date
// throws, whereas one lost during the request ends quietly, since no one needs the counts any
// more.
QCoro::Task<void> ConversationPageState::refreshGroupReadCounts(QString messageId, ConversationPageSessionScope scope)
{
    if (!isCurrentSessionScope(scope) || groupAccessEnd())
        throw readCountFailure(ConversationPageTexts::kReadCountsUnavailable);
    const QPointer<ConversationPageState> self(this);
    const std::shared_ptr<ImChatClient> client = chatClient();
    auto loading = client->loadGroupReadReceipts({ messageId });
    const QList<ImGroupReadReceipt> receipts = co_await std::move(loading);
    if (!self || !isCurrentSessionScope(scope) || groupAccessEnd())
        co_return;
    const QString imGroupId = m_args.conversation.targetId;
    QList<ImGroupReadReceipt> kept;
    // Keeps only receipts for this group and message with counts of zero or more: 3 read and 0
    // unread passes, 3 and -1 does not.
    for (const ImGroupReadReceipt &receipt : receipts) {
        if (receipt.groupId == imGroupId && receipt.messageId == messageId && receipt.readCount >= 0
            && receipt.unreadCount >= 0)
            kept.append(receipt);
    }
    // An answer without a usable receipt counts as a failure, so the panel does not mistake old
    // counts for refreshed ones.
    if (kept.isEmpty())
        throw readCountFailure(ConversationPageTexts::kReadCountsInvalid);
    for (const ImGroupReadReceipt &receipt : std::as_const(kept))
        m_groupReadState->apply(receipt);
}
