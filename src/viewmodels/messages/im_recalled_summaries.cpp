#include "viewmodels/messages/im_recalled_summaries.h"

#include "models/im/im_message.h"
#include "utils/text.h"

ImConversation ImRecalledSummaries::withRecalledSummary(ImConversation conversation)
{
    conversation.lastMessageText = kRecalledSummary;
    conversation.hasUnreadMention = false;
    return conversation;
}

void ImRecalledSummaries::recall(const ImConversationKey &key, std::optional<Instant> sentAt)
{
    m_sentAt.insert(key.value(), sentAt);
}

QList<ImConversation> ImRecalledSummaries::recall(
    const ImConversationKey &key, std::optional<Instant> sentAt, const QList<ImConversation> &list)
{
    recall(key, sentAt);
    QList<ImConversation> next;
    for (const ImConversation &conversation : list)
        next.append(conversation.key == key ? withRecalledSummary(conversation) : conversation);
    return sortImConversations(next);
}

QList<ImConversation> ImRecalledSummaries::apply(const QList<ImConversation> &list)
{
    // A live update's one conversation without a recall in force: nothing to replace or to sort.
    if (list.size() == 1 && !m_sentAt.contains(list.first().key.value()) && !Text::isBlank(list.first().key.targetId))
        return list;
    QList<ImConversation> next;
    for (const ImConversation &conversation : list) {
        const auto protection = m_sentAt.constFind(conversation.key.value());
        if (protection == m_sentAt.constEnd()) {
            next.append(conversation);
            continue;
        }
        if (*protection && conversation.updatedAt && *conversation.updatedAt > **protection) {
            m_sentAt.remove(conversation.key.value());
            next.append(conversation);
            continue;
        }
        next.append(withRecalledSummary(conversation));
    }
    return sortImConversations(next);
}

void ImRecalledSummaries::releaseForNewer(const ImMessage &message)
{
    const auto protection = m_sentAt.constFind(message.conversationKey.value());
    if (protection == m_sentAt.constEnd())
        return;
    if (*protection && !(message.sentAt > **protection))
        return;
    m_sentAt.remove(message.conversationKey.value());
}
