/*
 * Keeps one protection per conversation key and uses it to overwrite the last-message text of
 * conversations. A recall stores the protection, apply() checks every incoming list against it,
 * and releaseForNewer() checks single messages. Both drop the protection once something later than
 * the recalled message shows up, so the hash holds just the recalls still in force.
 */
#include "viewmodels/messages/im_recalled_summaries.h"

#include "models/im/im_message.h"
#include "models/im/im_message_merge.h"
#include "utils/text.h"

ImConversation ImRecalledSummaries::withRecalledSummary(ImConversation conversation)
{
    conversation.lastMessageText = kRecalledSummary;
    conversation.hasUnreadMention = false;
    return conversation;
}

void ImRecalledSummaries::recall(const ImConversationKey &key, const QString &messageId,
    std::optional<Instant> sentAt, const ImConversation *shown)
{
    // An absent lastMessageId equals no id, so the sequence is taken only from an entry that shows
    // this very message. Inserting replaces an earlier protection of the same key.
    Protection protection { Text::trim(messageId), sentAt, std::nullopt };
    if (shown && !protection.messageId.isEmpty() && shown->lastMessageId == protection.messageId)
        protection.sequence = shown->lastMessageSequence;
    m_protections.insert(key.value(), protection);
}

QList<ImConversation> ImRecalledSummaries::recall(
    const ImConversationKey &key, std::optional<Instant> sentAt, const QList<ImConversation> &list)
{
    recall(key, QString(), sentAt);
    QList<ImConversation> next;
    for (const ImConversation &conversation : list)
        next.append(conversation.key == key ? withRecalledSummary(conversation) : conversation);
    return sortImConversations(next);
}

// Reads *recalled.sentAt unchecked, so callers must first make sure that the time is known.
bool ImRecalledSummaries::standsAfter(
    const Protection &recalled, Instant sentAt, const std::optional<qint64> &sequence)
{
    ImMessage before;
    before.sentAt = *recalled.sentAt;
    before.sequence = recalled.sequence;
    ImMessage after;
    after.sentAt = sentAt;
    after.sequence = sequence;
    return imMessageOrderedBefore(before, after);
}

bool ImRecalledSummaries::showsLater(Protection &recalled, const ImConversation &conversation)
{
    if (!recalled.sentAt)
        return false; // a recall of an unknown time holds until a new message arrives
    // With both ids known they decide alone, and neither time nor sequence is compared. Otherwise
    // the entry's updatedAt stands in for the message's time, and an entry without one keeps the
    // notice.
    if (conversation.lastMessageId && !recalled.messageId.isEmpty()) {
        // The service's last message: the recalled one, or one that came after it.
        if (*conversation.lastMessageId != recalled.messageId)
            return true;
        if (!recalled.sequence)
            recalled.sequence = conversation.lastMessageSequence;
        return false;
    }
    return conversation.updatedAt && standsAfter(recalled, *conversation.updatedAt, conversation.lastMessageSequence);
}

QList<ImConversation> ImRecalledSummaries::apply(const QList<ImConversation> &list)
{
    // A live update's one conversation without a recall in force: nothing to replace or to sort.
    if (list.size() == 1 && (m_protections.isEmpty() || !m_protections.contains(list.first().key.value()))
        && !Text::isBlank(list.first().key.targetId))
        return list;
    QList<ImConversation> next;
    for (const ImConversation &conversation : list) {
        // A mutable iterator, because showsLater() may store a learned sequence in the protection
        // it is given.
        const auto protection = m_protections.find(conversation.key.value());
        if (protection == m_protections.end()) {
            next.append(conversation);
            continue;
        }
        if (showsLater(*protection, conversation)) {
            m_protections.erase(protection);
            next.append(conversation);
            continue;
        }
        next.append(withRecalledSummary(conversation));
    }
    return sortImConversations(next);
}

void ImRecalledSummaries::releaseForNewer(const ImMessage &message)
{
    const auto protection = m_protections.constFind(message.conversationKey.value());
    if (protection == m_protections.constEnd())
        return;
    // The id is tested before the time because a protection without a time is released by any
    // other message.
    if (!protection->messageId.isEmpty() && Text::trim(message.id) == protection->messageId)
        return; // the recalled message itself, once more
    if (protection->sentAt && !standsAfter(*protection, message.sentAt, message.sequence))
        return;
    m_protections.remove(message.conversationKey.value());
}
