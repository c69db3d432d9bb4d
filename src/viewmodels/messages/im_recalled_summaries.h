#pragma once

#include "models/im/im_conversation.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct ImMessage;

// The conversations whose last message was recalled: their summary reads "消息已撤回" until a message that stands
// after the recalled one arrives (or the list shows one), so a reload that still carries the old text cannot bring
// it back. Messages stand in the timeline's order: the later time, and of one time (the service counts whole
// seconds) the higher service sequence, so a message sent in the same second after the recalled one releases it. The
// recall event carries no sequence: it is taken from the conversation's last message when that is the recalled one,
// as the list shows it at the recall or as the service lists it later. Owned by ImConversationsController, cleared
// with its scope.
class ImRecalledSummaries final {
public:
    static inline const QString kRecalledSummary = QStringLiteral("消息已撤回");

    // The conversation's message `messageId`, sent at `sentAt` (unknown: any), was recalled: its summary reads the
    // notice. `shown` is the conversation as the list shows it, if it does.
    void recall(const ImConversationKey &key, const QString &messageId, std::optional<Instant> sentAt,
        const ImConversation *shown = nullptr);
    // The same for a message known by its time alone, and the list with that conversation's summary replaced, in
    // list order.
    [[nodiscard]] QList<ImConversation> recall(
        const ImConversationKey &key, std::optional<Instant> sentAt, const QList<ImConversation> &list);
    // The conversation as it shows with the notice: the text replaced, no mention.
    [[nodiscard]] static ImConversation withRecalledSummary(ImConversation conversation);
    // The list with the protected summaries replaced; a conversation whose last message stands after the recalled
    // one is released.
    [[nodiscard]] QList<ImConversation> apply(const QList<ImConversation> &list);
    // A message arrived: a conversation recalled before it shows its real summary again.
    void releaseForNewer(const ImMessage &message);
    void forget(const QString &key) { m_protections.remove(key); }
    void clear() { m_protections.clear(); }

private:
    struct Protection {
        QString messageId; // trimmed; empty when unknown
        std::optional<Instant> sentAt;
        std::optional<qint64> sequence;
    };

    // Whether a message sent at `sentAt` with `sequence` stands after the recalled message (whose time is known), in
    // the order of imMessageOrderedBefore.
    [[nodiscard]] static bool standsAfter(
        const Protection &recalled, Instant sentAt, const std::optional<qint64> &sequence);
    // Whether the list's entry shows a message that stands after the recalled one; learns the recalled message's
    // sequence when the entry's last message is that very message.
    [[nodiscard]] static bool showsLater(Protection &recalled, const ImConversation &conversation);

    QHash<QString, Protection> m_protections; // by conversation key
};
