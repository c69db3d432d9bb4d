/*
 * Keeps group remarks that arrive in two ways: single local edits through offer() and a full paged
 * reload through refresh(). An edit counter shared by both lets a finished reload notice that an
 * edit came while it ran, and drop its own result.
 */
#include "stores/groups/chat_group_conversation_remarks.h"

#include "api/im/conversation_preference_repository.h"
#include "api/im/conversation_preference_snapshot.h"
#include "models/common/cursor_page.h"
#include "utils/text.h"

#include <QPointer>

ChatGroupConversationRemarks::ChatGroupConversationRemarks(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

void ChatGroupConversationRemarks::offer(const QString &imGroupId, const std::optional<QString> &remark)
{
    const QString id = Text::trim(imGroupId);
    if (id.isEmpty())
        return;
    const QString text = remark ? Text::trim(*remark) : QString();
    QHash<QString, QString> next = state();
    if (text.isEmpty())
        next.remove(id);
    else
        next.insert(id, text);
    // Counted even when the map ends up the same, so a running refresh gives way all the same.
    ++m_edits;
    setState(std::move(next));
}

QCoro::Task<void> ChatGroupConversationRemarks::refresh()
{
    const SessionIdentity identity = m_dependencies.sessionIdentity();
    // Taken before the first request, to be compared after the last page.
    const quint64 edits = m_edits;
    const std::shared_ptr<ConversationPreferenceRepository> repository = m_dependencies.repository();
    const QPointer<ChatGroupConversationRemarks> self(this);
    QHash<QString, QString> remarks;
    std::optional<QString> cursor;
    while (true) {
        auto fetching = repository->fetch(cursor, ConversationPreferenceType::chatGroup);
        const CursorPage<ConversationPreferenceSnapshot> page = co_await std::move(fetching);
        // The store may have been destroyed during the wait, so no member is touched before this
        // check.
        if (!self)
            co_return;
        for (const ConversationPreferenceSnapshot &preference : page.items) {
            const QString id = preference.providerId ? Text::trim(*preference.providerId) : QString();
            const QString remark = preference.conversationRemark ? Text::trim(*preference.conversationRemark) : QString();
            if (!id.isEmpty() && !remark.isEmpty())
                remarks.insert(id, remark);
        }
        // A missing cursor ends the loop even if more is announced, since the next request would
        // start over.
        if (!page.hasMore || !page.nextCursor)
            break;
        cursor = page.nextCursor;
    }
    if (m_edits != edits || m_dependencies.sessionIdentity() != identity)
        co_return;
    setState(std::move(remarks));
}
