#pragma once

#include "components/messages/message_timeline_row.h"

#include <QList>
#include <QSet>
#include <QTimeZone>

// The sets every row reads, computed once per input.
struct MessageTimelineDerived final {
    QSet<QString> knownRecalledIds; // recalledIds plus the trimmed ids of recalled messages
    QSet<QString> loadedIds; // trimmed ids of all messages
    QHash<QString, int> indexById; // trimmed id to message index, for the targets of replies
};

// Turns the page's input into display rows: a divider where the time rule asks for one, then the message,
// with runs of one sender and every value a row draws resolved.
class MessageTimelineRowBuilder final {
public:
    MessageTimelineRowBuilder() = delete;

    [[nodiscard]] static MessageTimelineDerived derive(const MessageTimelineInput &input);
    [[nodiscard]] static QList<MessageTimelineRow> build(
        const MessageTimelineInput &input, const MessageTimelineDerived &derived, const QTimeZone &zone);
    // One message's row with its run position worked out by the caller.
    [[nodiscard]] static MessageTimelineRow messageRow(const MessageTimelineInput &input,
        const MessageTimelineDerived &derived, int index, bool isRunStart, bool isRunEnd);
};
