#pragma once

#include "components/messages/message_timeline_row.h"

#include <QList>
#include <QSet>
#include <QTimeZone>

// The sets every row reads, computed once per input (and brought up to date in place when older messages are
// put in front).
struct MessageTimelineDerived final {
    QSet<QString> knownRecalledIds; // recalledIds plus the trimmed ids of recalled messages
    // Trimmed id to message index less indexShift, for the targets of replies: putting messages in front moves
    // every index without touching the entries.
    QHash<QString, int> indexById;
    int indexShift = 0;

    [[nodiscard]] bool isLoaded(const QString &trimmedId) const { return indexById.contains(trimmedId); }
    // The message index of a trimmed id, or -1.
    [[nodiscard]] int indexOf(const QString &trimmedId) const
    {
        const auto found = indexById.constFind(trimmedId);
        return found == indexById.constEnd() ? -1 : *found + indexShift;
    }
};

// Turns the page's input into display rows: a divider where the time rule asks for one, then the message,
// with runs of one sender and every value a row draws resolved.
class MessageTimelineRowBuilder final {
public:
    MessageTimelineRowBuilder() = delete;

    [[nodiscard]] static MessageTimelineDerived derive(const MessageTimelineInput &input);
    // The sets after `added` older messages were put in front of the messages `derived` was made from.
    static void derivePrepended(const MessageTimelineInput &input, int added, MessageTimelineDerived &derived);
    [[nodiscard]] static QList<MessageTimelineRow> build(
        const MessageTimelineInput &input, const MessageTimelineDerived &derived, const QTimeZone &zone);
    // The rows of the messages first..last, their runs worked out with the messages next to the range.
    [[nodiscard]] static QList<MessageTimelineRow> build(const MessageTimelineInput &input,
        const MessageTimelineDerived &derived, const QTimeZone &zone, int first, int last);
    // One message's row with its run position worked out by the caller.
    [[nodiscard]] static MessageTimelineRow messageRow(const MessageTimelineInput &input,
        const MessageTimelineDerived &derived, int index, bool isRunStart, bool isRunEnd);
};
