/*
 * Reports what the user has read and keeps the receipts that come back. Reports go through two
 * reporters, each given a condition and a coroutine to run, except that a group's unread count is
 * cleared directly. Incoming receipts go to the peer or the group state by their type. The holder
 * also serves the list of a group message's readers: showGroupReadMembers stores the session scope
 * and asks for the list, and readMembersSources then ties the list's loading to that scope, so the
 * calls must come in this order.
 */
#include "viewmodels/messages/conversation_receipts_holder.h"

#include "models/im/im_client_exception.h"
#include "services/im/im_chat_client.h"
#include "viewmodels/messages/c2c_read_reporter.h"
#include "viewmodels/messages/c2c_read_state.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/group_read_state.h"

#include <QPointer>

#include <utility>

namespace {

ImClientException readCountFailure(const QString &message)
{
    // Made on this side rather than received from the service, so the kind stays Unknown and the
    // text alone tells the causes apart.
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

} // namespace

ConversationReceiptsHolder::ConversationReceiptsHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationReceiptsState {}, context)
    , m_timeline(timeline)
{
    // Made with the screen rather than at start, so that nothing reached before start() meets a missing one.
    const QString &targetId = context.conversation().targetId;
    m_peerReadState = std::make_unique<C2cReadState>(targetId);
    m_groupReadState = std::make_unique<GroupReadState>(targetId);
    // Both reporters call back through a plain this. The holder owns them, and teardown disposes
    // them before the group state, which the group reporter's work runs through.
    m_groupReadReporter = std::make_unique<C2cReadReporter>(
        [this] { return canReportGroupRead(); }, [this] { return syncGroupReadReceipts(); }, context.clock());
    m_readReporter = std::make_unique<C2cReadReporter>(
        [this] { return canReportC2cRead(); }, [this] { return sendConversationRead(); }, context.clock());
}

ConversationReceiptsHolder::~ConversationReceiptsHolder() = default;

void ConversationReceiptsHolder::teardown()
{
    m_readReporter->dispose();
    m_groupReadReporter->dispose();
    m_groupReadState->dispose();
}

void ConversationReceiptsHolder::routeBecameCurrent(bool returned)
{
    m_readReporter->wake();
    if (returned) {
        // Invalidated before the request, so that the sync it leads to does not start from queries
        // made before the page was left.
        m_groupReadState->invalidateQueries();
        m_groupReadReporter->request();
    }
}

void ConversationReceiptsHolder::wake()
{
    m_readReporter->wake();
    m_groupReadReporter->wake();
}

void ConversationReceiptsHolder::requestGroupReport()
{
    m_groupReadReporter->request();
}

void ConversationReceiptsHolder::invalidateGroupQueries()
{
    m_groupReadState->invalidateQueries();
}

void ConversationReceiptsHolder::applyReceipt(const ImC2cReadReceipt &receipt)
{
    m_peerReadState->apply(receipt);
}

void ConversationReceiptsHolder::applyReceipt(const ImGroupReadReceipt &receipt)
{
    m_groupReadState->apply(receipt);
}

QCoro::Task<void> ConversationReceiptsHolder::markConversationRead()
{
    // Outside a group this sends nothing, because canReportGroupRead refuses there.
    m_groupReadReporter->request();
    if (!m_context.isGroup()) {
        m_readReporter->request();
        co_return;
    }
    // A group's unread count is cleared at once; only its receipts wait for the page to be seen.
    auto marking = sendConversationRead();
    // The result is dropped: a group's count that could not be cleared is not tried again from
    // here.
    co_await std::move(marking);
}

bool ConversationReceiptsHolder::canReportC2cRead() const
{
    const ConversationLoadPhase load = m_timeline.loadPhase();
    // Counts as read only what the user can have seen: history that finished loading and is not
    // just local records, on the current page, with the app resumed.
    return m_context.isAttached() && !load.loading && !load.showingLocalRecords && !load.failed
        && !m_context.isC2cTerminated() && m_context.currentSessionScope().has_value() && m_context.isRouteCurrent()
        && m_context.appResumed();
}

bool ConversationReceiptsHolder::canReportGroupRead() const
{
    // The C2C condition doubles as the general test that the page is seen; a group adds only that
    // access to it has not ended.
    return m_context.isGroup() && !m_context.groupAccessEnd() && canReportC2cRead();
}

QCoro::Task<bool> ConversationReceiptsHolder::sendConversationRead()
{
    const QPointer<ConversationReceiptsHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    if (!scope)
        co_return false;
    if (!m_context.isGroup() && !canReportC2cRead())
        co_return false;
    try {
        auto connecting = m_context.ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return false;
        m_context.requireCurrentSessionScope(*scope);
        // Asked again after connecting, because the user may have left the page meanwhile. A group
        // skips both checks, as its count is cleared without waiting for the page to be seen.
        if (!m_context.isGroup() && !canReportC2cRead())
            co_return false;
        const std::shared_ptr<ImChatClient> client = m_context.chatClient();
        auto marking = client->markConversationRead(m_context.conversation());
        co_await std::move(marking);
    } catch (...) {
        co_return false;
    }
    // The mark may have reached the service, but it counts as done only if the holder and the
    // session it was sent for are still there.
    co_return self &&m_context.isCurrentSessionScope(*scope);
}

QCoro::Task<bool> ConversationReceiptsHolder::syncGroupReadReceipts()
{
    const QPointer<ConversationReceiptsHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    if (!scope || !canReportGroupRead())
        co_return false;
    try {
        auto connecting = m_context.ensureConnected();
        co_await std::move(connecting);
    } catch (...) {
        co_return false;
    }
    if (!self || !m_context.isCurrentSessionScope(*scope) || !canReportGroupRead())
        co_return false;
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    // Lets the sync stop once the page is left or the session changes. It may be called after the
    // holder is gone, hence the QPointer and the copied scope.
    std::function<bool()> canContinue = [self, scope = *scope] {
        return self && self->m_context.isCurrentSessionScope(scope) && self->canReportGroupRead();
    };
    // The two callbacks hold the client itself and not the holder, so the client lives as long as
    // they do.
    GroupReadState::ReceiptLoader load = [client](QStringList ids) { return client->loadGroupReadReceipts(ids); };
    GroupReadState::ReadReporter report = [client](QStringList ids) { return client->reportGroupReadReceipts(ids); };
    auto syncing = m_groupReadState->sync(
        std::move(canContinue), m_timeline.state().messages, std::move(load), std::move(report));
    const bool synced = co_await std::move(syncing);
    co_return synced &&self &&m_context.isCurrentSessionScope(*scope);
}

void ConversationReceiptsHolder::showGroupReadMembers(const ImMessage &message)
{
    const auto scope = m_context.currentSessionScope();
    // One list at a time, since m_readMembersScope has room for a single scope.
    if (state().showingReadMembers || !scope || !m_context.isGroup())
        return;
    if (!message.isMine || !message.needsReadReceipt || message.visibility != ImMessageVisibility::Normal)
        return;
    // Stored before the signal, because a receiver may call readMembersSources while handling it.
    m_readMembersScope = scope;
    update([](ConversationReceiptsState &f) { f.showingReadMembers = true; });
    Q_EMIT groupReadMembersRequested(message);
}

void ConversationReceiptsHolder::readMembersClosed()
{
    m_readMembersScope.reset();
    if (state().showingReadMembers)
        update([](ConversationReceiptsState &f) { f.showingReadMembers = false; });
}

GroupReadMembersController::Sources ConversationReceiptsHolder::readMembersSources(const ImMessage &message)
{
    const QPointer<ConversationReceiptsHolder> self(this);
    // With no list open there is no stored scope, and the -1 placeholder is used, which is not
    // taken from any session.
    const ConversationPageSessionScope scope = m_readMembersScope.value_or(ConversationPageSessionScope { {}, -1 });
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    const QString messageId = message.id;
    GroupReadMembersController::Sources sources;
    // The list passes the read flag first, while the client takes it last. The message is captured
    // by value, so loading a page does not need the holder.
    sources.loadPage = [client, message](bool read, QString cursor) {
        return client->loadGroupReadMembers(message, std::move(cursor), read);
    };
    sources.refreshCounts = [self, messageId, scope]() -> QCoro::Task<void> {
        // Throwing tells the list that its counts were not refreshed; a plain return would look
        // like success.
        if (!self)
            throw readCountFailure(ConversationPageTexts::kReadCountsUnavailable);
        auto refreshing = self->refreshGroupReadCounts(messageId, scope);
        co_await std::move(refreshing);
    };
    sources.isActive = [self, messageId, scope] { return self && self->groupReadMembersValid(messageId, scope); };
    return sources;
}

// The list stays valid only while its message is in the timeline and normal, so recalling the
// message or losing access to the group ends it.
bool ConversationReceiptsHolder::groupReadMembersValid(
    const QString &messageId, const ConversationPageSessionScope &scope) const
{
    if (!m_context.isCurrentSessionScope(scope) || m_context.groupAccessEnd())
        return false;
    for (const ImMessage &shown : m_timeline.state().messages) {
        if (shown.id == messageId)
            return shown.visibility == ImMessageVisibility::Normal;
    }
    return false;
}

QCoro::Task<void> ConversationReceiptsHolder::refreshGroupReadCounts(
    QString messageId, ConversationPageSessionScope scope)
{
    if (!m_context.isCurrentSessionScope(scope) || m_context.groupAccessEnd())
        throw readCountFailure(ConversationPageTexts::kReadCountsUnavailable);
    const QPointer<ConversationReceiptsHolder> self(this);
    const std::shared_ptr<ImChatClient> client = m_context.chatClient();
    auto loading = client->loadGroupReadReceipts({ messageId });
    const QList<ImGroupReadReceipt> receipts = co_await std::move(loading);
    // Before the request, a lost session is reported as a failure; here the answer merely has
    // nowhere to go, so the coroutine ends quietly.
    if (!self || !m_context.isCurrentSessionScope(scope) || m_context.groupAccessEnd())
        co_return;
    const QString imGroupId = m_context.conversation().targetId;
    QList<ImGroupReadReceipt> kept;
    for (const ImGroupReadReceipt &receipt : receipts) {
        // Keeps only answers for this very message with usable counts. Asked about m1, a receipt
        // for m1 with 3 read and 0 unread is kept, while one for m2, or one with -1 read, is
        // dropped.
        if (receipt.groupId == imGroupId && receipt.messageId == messageId && receipt.readCount >= 0
            && receipt.unreadCount >= 0)
            kept.append(receipt);
    }
    // An empty answer and one whose receipts were all dropped end alike: the caller gets an
    // exception and the counts already held stay as they were.
    if (kept.isEmpty())
        throw readCountFailure(ConversationPageTexts::kReadCountsInvalid);
    for (const ImGroupReadReceipt &receipt : std::as_const(kept))
        m_groupReadState->apply(receipt);
}
