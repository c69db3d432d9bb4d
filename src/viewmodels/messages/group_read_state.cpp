#include "viewmodels/messages/group_read_state.h"

#include "models/im/im_message.h"
#include "utils/text.h"

#include <QPointer>

namespace {

QList<QStringList> groupReadBatches(const QStringList &ids)
{
    QList<QStringList> batches;
    for (qsizetype start = 0; start < ids.size(); start += GroupReadState::kBatchSize)
        batches.append(ids.mid(start, GroupReadState::kBatchSize));
    return batches;
}

} // namespace

GroupReadState::GroupReadState(QString imGroupId, QObject *parent)
    : StateHolder({}, parent)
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
        if (receipt.readCount < stored->readCount)
            return;
        if (receipt.readCount == stored->readCount && receipt.unreadCount == stored->unreadCount)
            return;
    }
    QHash<QString, ImGroupReadReceipt> next = state();
    next.insert(receipt.messageId, receipt);
    setState(std::move(next));
}

bool GroupReadState::canGoOn(const std::function<bool()> &isActive) const
{
    return !m_disposed && isActive && isActive();
}

QCoro::Task<bool> GroupReadState::sync(
    std::function<bool()> isActive, QList<ImMessage> messages, ReceiptLoader load, ReadReporter report)
{
    if (!canGoOn(isActive))
        co_return false;
    QStringList toReport;
    QStringList toQuery;
    QSet<QString> listed;
    for (const ImMessage &message : messages) {
        if (!isReceiptCandidate(message, m_imGroupId) || listed.contains(message.id))
            continue;
        if (message.isMine ? m_queried.contains(message.id) : m_reported.contains(message.id))
            continue;
        listed.insert(message.id);
        (message.isMine ? toQuery : toReport).append(message.id);
    }

    // The screen may close, and this state go, while a call is under way.
    const QPointer<GroupReadState> self(this);
    bool allDone = true;
    for (const QStringList &batch : groupReadBatches(toReport)) {
        if (!canGoOn(isActive))
            co_return false;
        bool failed = false;
        try {
            auto reporting = report(batch);
            co_await std::move(reporting);
        } catch (...) {
            failed = true;
        }
        if (!self || !canGoOn(isActive))
            co_return false;
        if (failed) {
            allDone = false;
            break;
        }
        for (const QString &id : batch)
            m_reported.insert(id);
    }

    for (const QStringList &batch : groupReadBatches(toQuery)) {
        if (!canGoOn(isActive))
            co_return false;
        QList<ImGroupReadReceipt> receipts;
        bool failed = false;
        try {
            auto loading = load(batch);
            receipts = co_await std::move(loading);
        } catch (...) {
            failed = true;
        }
        if (!self || !canGoOn(isActive))
            co_return false;
        if (failed) {
            allDone = false;
            break;
        }
        const QSet<QString> asked(batch.cbegin(), batch.cend());
        for (const ImGroupReadReceipt &receipt : receipts) {
            if (asked.contains(receipt.messageId))
                apply(receipt);
        }
        m_queried.unite(asked);
    }
    co_return allDone;
}

void GroupReadState::invalidateQueries()
{
    m_queried.clear();
}

void GroupReadState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(this, &StateHolderBase::stateChanged, nullptr, nullptr);
}
