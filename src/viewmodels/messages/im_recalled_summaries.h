#pragma once

#include "models/im/im_conversation.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct ImMessage;

// The conversations whose last message was recalled: their summary reads "消息已撤回" until a newer message
// arrives (or the list shows one sent after the recall), so a reload that still carries the old text cannot
// bring it back. Owned by ImConversationsController, cleared with its scope.
class ImRecalledSummaries final {
public:
    static inline const QString kRecalledSummary = QStringLiteral("消息已撤回");

    // The conversation's message sent at `sentAt` (unknown: any) was recalled: its summary reads the notice.
    void recall(const ImConversationKey &key, std::optional<Instant> sentAt);
    // The same, and the list with that conversation's summary replaced, in list order.
    [[nodiscard]] QList<ImConversation> recall(
        const ImConversationKey &key, std::optional<Instant> sentAt, const QList<ImConversation> &list);
    // The conversation as it shows with the notice: the text replaced, no mention.
    [[nodiscard]] static ImConversation withRecalledSummary(ImConversation conversation);
    // The list with the protected summaries replaced; a conversation updated after its recall is released.
    [[nodiscard]] QList<ImConversation> apply(const QList<ImConversation> &list);
    // A message arrived: a conversation recalled before it shows its real summary again.
    void releaseForNewer(const ImMessage &message);
    void forget(const QString &key) { m_sentAt.remove(key); }
    void clear() { m_sentAt.clear(); }

private:
    QHash<QString, std::optional<Instant>> m_sentAt; // by conversation key
};
