#pragma once

#include "models/chat/group_capture_event.h"

#include <QList>
#include <QString>

// The text of the capture journal: {"version": 1, "account_scope", "queue_ttl_seconds", "queue_max_events",
// "events"} in this order, the events oldest first. Reading it back says whether the text belongs to the account,
// which limits it lowers and which entries it holds; the coordinator decides what to drop.
class GroupCaptureJournal final {
public:
    static constexpr qsizetype kMaxEvents = 100;

    enum class Verdict {
        Foreign, // not an object, another version or another account: discarded without a word
        InvalidEvents, // "events" is not a list of at most 100 entries
        Usable,
    };

    struct Content final {
        Verdict verdict = Verdict::Foreign;
        qint64 queueTtlSeconds = 600; // 1..600; 600 when unreadable
        qint64 queueMaxEvents = 100; // 1..100; 100 when unreadable
        QList<Json> entries; // each to be read by GroupCaptureEvent::fromJournal
    };

    [[nodiscard]] static QString encode(
        const QString &accountScope, qint64 queueTtlSeconds, qint64 queueMaxEvents, const QList<GroupCaptureEvent> &events);
    // Throws JsonFormatError when the text is not JSON at all.
    [[nodiscard]] static Content decode(const QString &text, const QString &userId);
};
