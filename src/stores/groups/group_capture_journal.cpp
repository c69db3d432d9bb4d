/*
 * Turns capture events and their queue limits into compact JSON text and back. Text that is not
 * JSON throws, a wrong version or account gives the default Foreign content, and anything else is
 * judged by its event list. Entries are handed back as raw JSON, so a malformed one does not fail
 * the decoding.
 */
#include "stores/groups/group_capture_journal.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <algorithm>

namespace {

constexpr qint64 kJournalVersion = 1;

// The field read as an integer from its text form, clamped; the fallback when it is unreadable.
qint64 journalLimit(const Json &object, std::string_view key, qint64 fallback)
{
    // The fallback is also the upper bound, so a stored limit can lower the default but never
    // raise it: with a fallback of 600, a stored 900 gives 600, 0 gives 1 and 30 stays 30.
    return std::clamp<qint64>(JsonRead::toParsedInt(object, key).value_or(fallback), 1, fallback);
}

} // namespace

QString GroupCaptureJournal::encode(
    const QString &accountScope, qint64 queueTtlSeconds, qint64 queueMaxEvents, const QList<GroupCaptureEvent> &events)
{
    Json journal = Json::object();
    journal["version"] = kJournalVersion;
    journal["account_scope"] = accountScope.toStdString();
    journal["queue_ttl_seconds"] = queueTtlSeconds;
    journal["queue_max_events"] = queueMaxEvents;
    Json entries = Json::array();
    for (const GroupCaptureEvent &event : events)
        entries.push_back(event.toJournal());
    journal["events"] = std::move(entries);
    return JsonRead::dumpCompact(journal);
}

GroupCaptureJournal::Content GroupCaptureJournal::decode(const QString &text, const QString &userId)
{
    Json journal;
    try {
        journal = JsonRead::parse(text.toUtf8());
    } catch (const std::exception &) {
        throw JsonFormatError("capture journal is not JSON");
    }
    Content content;
    // Checked before anything else is read, so the limits of another account's journal are never
    // taken over.
    if (!journal.is_object() || !JsonRead::numberEquals(journal, "version", kJournalVersion)
        || JsonRead::stringOrNone(journal, "account_scope") != userId)
        return content;
    content.queueTtlSeconds = journalLimit(journal, "queue_ttl_seconds", 600);
    content.queueMaxEvents = journalLimit(journal, "queue_max_events", kMaxEvents);
    const Json *events = JsonRead::find(journal, "events");
    // A list of 101 entries is refused whole, not cut to 100. The limits read above stay in the
    // returned content.
    if (!events || !events->is_array() || static_cast<qsizetype>(events->size()) > kMaxEvents) {
        content.verdict = Verdict::InvalidEvents;
        return content;
    }
    content.verdict = Verdict::Usable;
    for (const Json &entry : *events)
        content.entries.append(entry);
    return content;
}
