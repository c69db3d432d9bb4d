/*
 * Keeps the read receipts of one group conversation and decides which messages still need a call.
 * sync() sorts candidate messages into others' messages to report and own messages to query, then
 * syncBatches() sends them in that order inside a guarded action. Loaded receipts pass through
 * apply(), which alone changes the stored map and keeps counts from going backwards. m_reported
 * and m_queried remember what went through, so repeated syncs ask only for what is still due.
 */
#include "viewmodels/messages/group_read_state.h"

#include "models/im/im_message.h"
#include "utils/text.h"

#include <optional>
#include <utility>

namespace {

// 45 ids give batches of 20, 20 and 5; an empty list gives none, so no call is made.
QList<QStringList> groupReadBatches(const QStringList &ids)
{
    QList<QStringList> batches;
    for (qsizetype start = 0; start < ids.size(); start += GroupReadState::kBatchSize)
        batches.append(ids.mid(start, GroupReadState::kBatchSize));
    return batches;
}

// One report call as a step of the sync action: true once it went through. The call is made inside, so that
// whatever it throws fails the step.
QCoro::Task<bool> groupReadReported(GroupReadState::ReadReporter report, QStringList batch)
{
    co_await report(std::move(batch));
    co_return true;
}

QCoro::Task<QList<ImGroupReadReceipt>> groupReadLoaded(GroupReadState::ReceiptLoader load, QStringList batch)
{
    co_return co_await load(std::move(batch));
}

} // namespace

GroupReadState::GroupReadState(QString imGroupId, QObject *parent)
    : ScreenStateHolder({}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_imGroupId(std::move(imGroupId))
{
}

bool GroupReadState::isReceiptCandidate(const ImMessage &message, const QString &imGroupId)
{
    return message.conversationKey.kind == ImConversationKind::Group && message.conversationKey.targetId == imGroupId
        && message.needsReadReceipt && message.deliveryState == ImMessageDeliveryState::Sent
        && message.visibility == ImMessageVisibility::Normal && message.isOrdinaryRecallableKind()
        && !Text::isBlank(message.id);
}

void GroupReadState::apply(const ImGroupReadReceipt &receipt)
{
    if (m_disposed || receipt.groupId != m_imGroupId || Text::isBlank(receipt.messageId) || receipt.readCount < 0
        || receipt.unreadCount < 0)
        return;
    const auto stored = state().constFind(receipt.messageId);
    if (stored != state().constEnd()) {
        // Receipts can arrive out of order. With 3 read and 7 unread stored, 2 and 8 is dropped as
        // older, 3 and 7 changes nothing, and both 3 and 6 and 4 and 6 replace it.
        if (receipt.readCount < stored->readCount)
            return;
        if (receipt.readCount == stored->readCount && receipt.unreadCount == stored->unreadCount)
            return;
    }
    QHash<QString, ImGroupReadReceipt> next = state();
    next.insert(receipt.messageId, receipt);
    setState(std::move(next));
}

QCoro::Task<bool> GroupReadState::sync(
    std::function<bool()> isActive, QList<ImMessage> messages, ReceiptLoader load, ReadReporter report)
{
    if (m_disposed || !isActive || !isActive())
        co_return false;
    QStringList toReport;
    QStringList toQuery;
    // Keeps a message that appears twice in the input from being sent twice in this run; the two
    // member sets change only after a call succeeds.
    QSet<QString> listed;
    for (const ImMessage &message : messages) {
        if (!isReceiptCandidate(message, m_imGroupId) || listed.contains(message.id))
            continue;
        // Own messages are checked against the queried ids and others' against the reported ones,
        // so invalidateQueries() affects only the first kind.
        if (message.isMine ? m_queried.contains(message.id) : m_reported.contains(message.id))
            continue;
        listed.insert(message.id);
        (message.isMine ? toQuery : toReport).append(message.id);
    }
    // Every call is awaited through the action, which ends at once when this state goes, is disposed or the
    // caller's screen is no longer active.
    setActionScope([this, isActive] { return [this, isActive] { return !m_disposed && isActive(); }; });
    // Lives in this coroutine's frame and is handed on by reference; the frame stays alive because
    // the action is awaited below.
    bool allDone = true;
    auto body = [this, toReport, toQuery, load, report, &allDone](
                    ScreenAction &action) { return syncBatches(action, toReport, toQuery, load, report, allDone); };
    const bool ran
        = co_await runSideAction(std::move(body), [&allDone](const ScreenActionFailure &) { allDone = false; });
    co_return ran && allDone;
}

QCoro::Task<void> GroupReadState::syncBatches(ScreenAction &action, QStringList toReport, QStringList toQuery,
    ReceiptLoader load, ReadReporter report, bool &allDone)
{
    // Ids are marked after their batch succeeds. If the second of three batches (20, 20, 5) fails,
    // the first 20 are done and the other 25 stay due for the next sync.
    for (const QStringList &batch : groupReadBatches(toReport)) {
        action.ensureCurrent();
        const std::optional<bool> reported = co_await action.attempt(groupReadReported(report, batch));
        if (!reported) {
            allDone = false;
            break;
        }
        for (const QString &id : batch)
            m_reported.insert(id);
    }

    for (const QStringList &batch : groupReadBatches(toQuery)) {
        action.ensureCurrent();
        const std::optional<QList<ImGroupReadReceipt>> receipts = co_await action.attempt(groupReadLoaded(load, batch));
        if (!receipts) {
            allDone = false;
            break;
        }
        // Limits what is applied to the ids in this batch, whatever else the answer contains.
        const QSet<QString> asked(batch.cbegin(), batch.cend());
        for (const ImGroupReadReceipt &receipt : *receipts) {
            if (asked.contains(receipt.messageId))
                apply(receipt);
        }
        // Marks the whole batch, including ids for which no receipt came back; those are not asked
        // for again until invalidateQueries().
        m_queried.unite(asked);
    }
}

void GroupReadState::invalidateQueries()
{
    // Stored receipts and reported ids stay, so the labels keep their counts and the next sync
    // only reloads the own messages.
    m_queried.clear();
}

void GroupReadState::dispose()
{
    if (m_disposed)
        return;
    // Makes apply() ignore receipts that still arrive and turns the scope test of a running sync
    // false.
    m_disposed = true;
    // Cuts off all listeners of the state at once, so they needn't disconnect themselves.
    disconnect(this, &StateHolderBase::stateChanged, nullptr, nullptr);
}
