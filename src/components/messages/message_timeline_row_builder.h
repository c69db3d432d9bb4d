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
// with runs of one sender. The rows are built bare (kind, message, run and gap); resolve() fills in what a row
// shows (identity, avatar, name, roles), so only the rows a view asks for pay for it.
class MessageTimelineRowBuilder final {
public:
    MessageTimelineRowBuilder() = delete;

    [[nodiscard]] static MessageTimelineDerived derive(const MessageTimelineInput &input);
    // The sets after `added` older messages were put in front of the messages `derived` was made from.
    static void derivePrepended(const MessageTimelineInput &input, int added, MessageTimelineDerived &derived);
    [[nodiscard]] static QList<MessageTimelineRow> build(const MessageTimelineInput &input, const QTimeZone &zone);
    // The bare rows of the messages first..last, their runs worked out with the messages next to the range.
    [[nodiscard]] static QList<MessageTimelineRow> build(
        const MessageTimelineInput &input, const QTimeZone &zone, int first, int last);
    // Fills in what a bare row shows; a resolved row has a non-empty identity.
    static void resolve(const MessageTimelineInput &input, const MessageTimelineDerived &derived, MessageTimelineRow &row);
    [[nodiscard]] static bool isResolved(const MessageTimelineRow &row) { return !row.identity.isEmpty(); }
    // Whether two messages give the same bare rows and derived sets: the fields that build(), derive() and the
    // identity read. What else a message holds only matters to a resolved row.
    [[nodiscard]] static bool samePlace(const ImMessage &a, const ImMessage &b);
    // One message's row with its run position worked out by the caller.
    [[nodiscard]] static MessageTimelineRow messageRow(const MessageTimelineInput &input,
        const MessageTimelineDerived &derived, int index, bool isRunStart, bool isRunEnd);
};
