/*
 * Holds the guard records, at most one per peer user id, with the event position reached and the
 * peers of the older format. apply and mark change a copy and return it, so a snapshot in use
 * elsewhere stays as it was. permits and canOpen answer from the records what may be shown, while
 * toJson and fromJson carry the whole across restarts, with fromJson refusing what breaks the
 * rules.
 */
#include "stores/messages/c2c_guard_snapshot.h"

#include "models/im/im_conversation_key.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <algorithm>

namespace {

qsizetype c2cRecordIndex(const QList<C2cGuardRecord> &records, qint64 peerUserId)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].event.peerUserId == peerUserId)
            return i;
    }
    return -1;
}

// Keeps one record per peer: a later one takes the place of the earlier at the same position.
void c2cPutRecord(QList<C2cGuardRecord> &records, C2cGuardRecord record)
{
    const qsizetype index = c2cRecordIndex(records, record.event.peerUserId);
    if (index >= 0)
        records[index] = std::move(record);
    else
        records.append(std::move(record));
}

// The check is a member function such as &Json::is_array. A missing key and a wrong type throw
// alike, and the returned reference points into the object, which must outlive it.
const Json &c2cRequireTyped(
    const Json &object, std::string_view key, bool (Json::*check)() const noexcept, const char *message)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !((*value).*check)())
        throw JsonTypeError(message);
    return *value;
}

C2cGuardRecord c2cDecodeRecord(const Json &element)
{
    if (!element.is_object())
        throw JsonTypeError("C2C guard record is not an object");
    const Json &eventJson = c2cRequireTyped(element, "event", &Json::is_object, "C2C guard event is not an object");
    C2cConversationGuard event = C2cConversationGuard::fromJson(eventJson);
    const Json &cutoffJson = c2cRequireTyped(element, "cutoff", &Json::is_string, "C2C cutoff is not a string");
    const std::optional<Instant> cutoff = Instant::parseIso(JsonRead::fromStd(cutoffJson.get<std::string>()));
    if (!cutoff)
        throw JsonFormatError("Invalid persisted C2C boundary");
    // The not-before instant is tested for presence before it is dereferenced. A cut-off equal to
    // it passes and an earlier one is refused, the same rule apply() keeps.
    if (!event.isUsable() || !event.notBefore || *cutoff < *event.notBefore)
        throw JsonFormatError("Invalid persisted C2C boundary");
    // A stage that is missing, not text or unknown ends in the same format error.
    const Json *stageJson = JsonRead::find(element, "stage");
    const std::optional<C2cCleanupStage> stage = stageJson && stageJson->is_string()
        ? c2cCleanupStageFromName(JsonRead::fromStd(stageJson->get<std::string>()))
        : std::nullopt;
    if (!stage)
        throw JsonFormatError("Invalid C2C cleanup stage");
    // An absent cursor and a null one both mean none.
    std::optional<QString> cursor;
    if (const Json *cursorJson = JsonRead::find(element, "cleanup_cursor"); cursorJson && !cursorJson->is_null()) {
        if (!cursorJson->is_string())
            throw JsonTypeError("C2C cleanup cursor is not a string");
        cursor = JsonRead::fromStd(cursorJson->get<std::string>());
    }
    return C2cGuardRecord { std::move(event), *cutoff, *stage, std::move(cursor) };
}

} // namespace

C2cGuardSnapshot::C2cGuardSnapshot(qint64 afterId, QList<C2cGuardRecord> records, QStringList legacyPeers)
    : m_afterId(std::max<qint64>(afterId, 0))
{
    // Goes through c2cPutRecord, so of two records for one peer the later wins.
    for (C2cGuardRecord &record : records)
        c2cPutRecord(m_records, std::move(record));
    legacyPeers.removeDuplicates();
    m_legacyPeers = std::move(legacyPeers);
}

std::optional<C2cGuardRecord> C2cGuardSnapshot::recordFor(qint64 peerUserId) const
{
    const qsizetype index = c2cRecordIndex(m_records, peerUserId);
    if (index < 0)
        return std::nullopt;
    return m_records[index];
}

QSet<QString> C2cGuardSnapshot::terminatedPeers() const
{
    // Peers of the older format have no record and are taken over as they stand; a terminated
    // record without a chat id cannot be named here and is covered by hasUnmapped().
    QSet<QString> peers(m_legacyPeers.begin(), m_legacyPeers.end());
    for (const C2cGuardRecord &record : m_records) {
        if (record.event.eventType == u"terminated" && !record.event.peerImUserId.isEmpty())
            peers.insert(record.event.peerImUserId);
    }
    return peers;
}

bool C2cGuardSnapshot::hasUnmapped() const
{
    return std::any_of(m_records.begin(), m_records.end(),
        [](const C2cGuardRecord &record) { return record.event.peerImUserId.isEmpty(); });
}

std::optional<Instant> C2cGuardSnapshot::cutoffFor(const QString &peerImUserId) const
{
    // Records of different user ids may carry the same chat id; with cut-offs of 10:00 and 12:00
    // the answer is 12:00.
    std::optional<Instant> latest;
    for (const C2cGuardRecord &record : m_records) {
        if (record.event.peerImUserId == peerImUserId && (!latest || record.cutoff > *latest))
            latest = record.cutoff;
    }
    return latest;
}

bool C2cGuardSnapshot::permits(const ImConversationKey &key, std::optional<Instant> messageTime) const
{
    if (key.kind == ImConversationKind::Group)
        return true;
    // A record without a chat id could concern any one-to-one chat, so a single one holds back all
    // of them.
    if (hasUnmapped() || terminatedPeers().contains(key.targetId))
        return false;
    const std::optional<Instant> cutoff = cutoffFor(key.targetId);
    if (!cutoff)
        return true;
    // Strictly later: a cut-off of 12:00:00 hides a message of 12:00:00 and lets 12:00:01 through.
    // A message without a time is hidden once there is a cut-off.
    return messageTime && *messageTime > *cutoff;
}

bool C2cGuardSnapshot::canOpen(const ImConversationKey &key) const
{
    if (key.kind == ImConversationKind::Group)
        return true;
    // The cut-off plays no part, so a reopened chat can be opened while its old messages stay
    // hidden.
    return !hasUnmapped() && !terminatedPeers().contains(key.targetId);
}

C2cGuardSnapshot C2cGuardSnapshot::apply(const QList<C2cConversationGuard> &events, qint64 nextAfterId) const
{
    // The whole batch is checked first: one bad event rejects it all, and the loop below may
    // dereference notBefore.
    for (const C2cConversationGuard &event : events) {
        if (!event.isUsable() || !event.notBefore)
            throw JsonFormatError("Invalid C2C event");
    }
    C2cGuardSnapshot next = *this;
    for (const C2cConversationGuard &event : events) {
        // Looked up in the copy, so two events of one peer in the same batch build on each other.
        const std::optional<C2cGuardRecord> current = next.recordFor(event.peerUserId);
        // The epoch decides first, then the id: against epoch 3, id 40, an event of epoch 2, id 50
        // is skipped, while epoch 4, id 5 replaces the record.
        if (current
            && (event.relationEpoch < current->event.relationEpoch
                || (event.relationEpoch == current->event.relationEpoch && event.id < current->event.id)))
            continue;
        Instant cutoff = *event.notBefore;
        if (current && current->cutoff > cutoff)
            cutoff = current->cutoff; // a cut-off never moves back
        C2cGuardRecord record { event, cutoff, C2cCleanupStage::history, std::nullopt };
        // The same event delivered again keeps its clean-up progress. If it now names another chat
        // id or the cut-off moved, the stage stays at history and the clean-up starts over.
        if (current && current->event.id == event.id && current->event.peerImUserId == event.peerImUserId
            && current->cutoff == cutoff) {
            record.stage = current->stage;
            record.cleanupCursor = current->cleanupCursor;
        }
        c2cPutRecord(next.m_records, std::move(record));
        // The record now speaks for this peer; left in the old list, a reopened peer would still
        // count as terminated.
        if (!event.peerImUserId.isEmpty())
            next.m_legacyPeers.removeAll(event.peerImUserId);
    }
    // The position never moves back: 90 held and 80 given stay 90.
    next.m_afterId = std::max(m_afterId, nextAfterId);
    return next;
}

C2cGuardSnapshot C2cGuardSnapshot::mark(qint64 peerUserId, C2cCleanupStage stage, std::optional<QString> cursor) const
{
    C2cGuardSnapshot next = *this;
    const qsizetype index = c2cRecordIndex(next.m_records, peerUserId);
    Q_ASSERT(index >= 0);
    // Where assertions are compiled out, an unknown peer yields an unchanged copy.
    if (index >= 0)
        next.m_records[index] = next.m_records[index].withStage(stage, std::move(cursor));
    return next;
}

Json C2cGuardSnapshot::toJson() const
{
    Json records = Json::array();
    for (const C2cGuardRecord &record : m_records) {
        records.push_back(
            Json { { "event", record.event.toJson() }, { "cutoff", JsonRead::toStd(record.cutoff.toIsoUtc()) },
                { "stage", JsonRead::toStd(c2cCleanupStageName(record.stage)) },
                { "cleanup_cursor", JsonRead::textOrNull(record.cleanupCursor) } });
    }
    // fromJson accepts exactly this version number, so the two must change together.
    return Json { { "version", 2 }, { "after_id", m_afterId }, { "legacy_peers", JsonRead::stringArray(m_legacyPeers) },
        { "records", std::move(records) } };
}

C2cGuardSnapshot C2cGuardSnapshot::fromJson(const Json &object)
{
    const Json *version = JsonRead::find(object, "version");
    const Json *afterId = JsonRead::find(object, "after_id");
    // Presence and type are tested before each get. An unsigned number above INT64_MAX is refused
    // before it is read as signed, where it would no longer be the same number.
    if (!version || !version->is_number_integer() || version->get<qint64>() != 2 || !afterId
        || !afterId->is_number_integer()
        || (afterId->is_number_unsigned() && afterId->get<quint64>() > quint64(INT64_MAX))
        || afterId->get<qint64>() < 0)
        throw JsonFormatError("Invalid C2C snapshot");
    const Json &recordsJson = c2cRequireTyped(object, "records", &Json::is_array, "C2C records are not an array");
    QList<C2cGuardRecord> records;
    for (const Json &element : recordsJson)
        c2cPutRecord(records, c2cDecodeRecord(element));
    const Json &legacyJson
        = c2cRequireTyped(object, "legacy_peers", &Json::is_array, "C2C legacy peers are not an array");
    QStringList legacy;
    for (const Json &peer : legacyJson) {
        if (!peer.is_string())
            throw JsonTypeError("C2C legacy peer is not a string");
        legacy.append(JsonRead::fromStd(peer.get<std::string>()));
    }
    return C2cGuardSnapshot(afterId->get<qint64>(), std::move(records), std::move(legacy));
}
