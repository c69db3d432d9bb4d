/*
 * Sorts, merges and prunes conversation lists, returning new lists and leaving the inputs
 * untouched. Merging and removing both finish in sortImConversations(), which filters out blank
 * targets and sets the final order. Only merging joins entries of the same key; sorting alone
 * keeps duplicates.
 */
#include "models/im/im_conversation.h"

#include "utils/text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

bool hasTarget(const ImConversationKey &key)
{
    return !Text::isBlank(key.targetId);
}

} // namespace

Instant imConversationSortTime(const ImConversation &conversation)
{
    return conversation.sortAt.value_or(conversation.updatedAt.value_or(Instant()));
}

QList<ImConversation> sortImConversations(const QList<ImConversation> &conversations)
{
    QList<ImConversation> sorted;
    sorted.reserve(conversations.size());
    for (const ImConversation &conversation : conversations) {
        if (hasTarget(conversation.key))
            sorted.append(conversation);
    }
    // Stable, so entries with equal pin and time keep their input order, which the merge relies on
    // for ties.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ImConversation &a, const ImConversation &b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        return imConversationSortTime(a) > imConversationSortTime(b);
    });
    return sorted;
}

QList<ImConversation> mergeImConversations(const QList<ImConversation> &existing, const QList<ImConversation> &incoming)
{
    QList<ImConversation> ordered;
    QHash<QString, qsizetype> indexOfKey;
    // Existing entries go first, so incoming ones overwrite them; within one list a later
    // duplicate also wins.
    for (const auto *list : { &existing, &incoming }) {
        for (const ImConversation &conversation : *list) {
            if (!hasTarget(conversation.key))
                continue;
            const QString value = conversation.key.value();
            const auto found = indexOfKey.constFind(value);
            if (found != indexOfKey.constEnd()) {
                // The replacement takes the old slot. With all times and pins equal, existing A, B
                // and incoming B, C give A, the new B, C.
                ordered[*found] = conversation;
            } else {
                indexOfKey.insert(value, ordered.size());
                ordered.append(conversation);
            }
        }
    }
    return sortImConversations(ordered);
}

QList<ImConversation> removeImConversations(
    const QList<ImConversation> &conversations, const QList<ImConversationKey> &keys)
{
    QSet<QString> removed;
    for (const ImConversationKey &key : keys) {
        // Blank keys can be skipped because the closing sort drops blank-target entries anyway.
        if (hasTarget(key))
            removed.insert(key.value());
    }
    QList<ImConversation> kept;
    for (const ImConversation &conversation : conversations) {
        if (!removed.contains(conversation.key.value()))
            kept.append(conversation);
    }
    return sortImConversations(kept);
}
