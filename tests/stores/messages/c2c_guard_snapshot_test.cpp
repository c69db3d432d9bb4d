/*
 * Checks C2cGuardSnapshot: which chats and messages it blocks, how a page of events is folded into
 * it, and how it survives storage as JSON. apply() and mark() return a new snapshot and leave the
 * receiver alone, so one base value can be branched into several outcomes. Events for a peer are
 * ordered by epoch and then by id, and a newer one replaces the record and restarts its clean-up,
 * while the cutoff never moves back. Decoding is tested by damaging a valid stored object, one
 * field per case.
 */
#include "stores/messages/c2c_guard_snapshot.h"

#include "models/im/im_conversation_key.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::microseconds;

Instant snapshotTime(const char *text)
{
    // Dereferenced without a check, so the text must be one that parseIso accepts.
    return *Instant::parseIso(QString::fromUtf8(text));
}

// The defaults describe a usable terminated event of epoch 1; a test names only the fields it
// cares about.
C2cConversationGuard snapshotGuard(qint64 id, qint64 peer, const char *peerIm, qint64 epoch = 1,
    const char *type = "terminated", const char *notBefore = "2026-01-02T03:04:05Z")
{
    C2cConversationGuard guard;
    guard.id = id;
    guard.peerUserId = peer;
    guard.peerImUserId = QString::fromUtf8(peerIm);
    guard.relationEpoch = epoch;
    guard.eventType = QString::fromUtf8(type);
    guard.notBefore = snapshotTime(notBefore);
    return guard;
}

const ImConversationKey kSnapshotPeer = ImConversationKey::c2c(QStringLiteral("im_7"));

TEST(C2cGuardSnapshotTest, PermitsOnlyMessagesStrictlyAfterTheCutoff)
{
    // With no guard at all, even a message without a time is permitted.
    const C2cGuardSnapshot empty;
    EXPECT_TRUE(empty.permits(kSnapshotPeer, std::nullopt));
    EXPECT_TRUE(empty.canOpen(kSnapshotPeer));

    const C2cGuardSnapshot reopened
        = empty.apply({ snapshotGuard(1, 7, "im_7", 1, "relationship_reopened", "2026-01-02T03:04:05.000001Z") }, 1);
    // The comparison is strict to the microsecond: .000001 equals the cutoff and is refused,
    // .000002 is permitted, .000000 is refused. A message without a time cannot be shown to be
    // later, so it is refused too, but only for the guarded peer.
    const Instant cutoff = snapshotTime("2026-01-02T03:04:05.000001Z");
    EXPECT_TRUE(reopened.canOpen(kSnapshotPeer));
    EXPECT_FALSE(reopened.permits(kSnapshotPeer, cutoff));
    EXPECT_TRUE(reopened.permits(kSnapshotPeer, cutoff + microseconds(1)));
    EXPECT_FALSE(reopened.permits(kSnapshotPeer, cutoff - microseconds(1)));
    EXPECT_FALSE(reopened.permits(kSnapshotPeer, std::nullopt));
    EXPECT_TRUE(reopened.permits(ImConversationKey::c2c(QStringLiteral("im_8")), std::nullopt));

    // A terminated event closes the chat whatever the message time. A group with the same id text
    // is unaffected, since guards apply to one-to-one keys.
    const C2cGuardSnapshot terminated = empty.apply({ snapshotGuard(1, 7, "im_7") }, 1);
    EXPECT_FALSE(terminated.canOpen(kSnapshotPeer));
    EXPECT_FALSE(terminated.permits(kSnapshotPeer, cutoff + std::chrono::hours(1)));
    EXPECT_TRUE(terminated.canOpen(ImConversationKey::group(QStringLiteral("im_7"))));

    // An event that names no chat peer could be any conversation: every one-to-one chat closes until it is replaced.
    const C2cGuardSnapshot unmapped = empty.apply({ snapshotGuard(1, 9, "", 1, "relationship_reopened") }, 1);
    EXPECT_TRUE(unmapped.hasUnmapped());
    EXPECT_FALSE(unmapped.canOpen(ImConversationKey::c2c(QStringLiteral("anyone"))));
    EXPECT_FALSE(unmapped.permits(ImConversationKey::c2c(QStringLiteral("anyone")), cutoff + std::chrono::hours(1)));
    EXPECT_TRUE(unmapped.permits(ImConversationKey::group(QStringLiteral("g")), std::nullopt));
    // Event 2 replaces the record of peer 9 and names its chat id, so nothing unmapped is left and
    // unrelated chats open again.
    const C2cGuardSnapshot named = unmapped.apply({ snapshotGuard(2, 9, "im_9", 1, "relationship_reopened") }, 2);
    EXPECT_FALSE(named.hasUnmapped());
    EXPECT_TRUE(named.canOpen(ImConversationKey::c2c(QStringLiteral("anyone"))));
}

TEST(C2cGuardSnapshotTest, ApplyKeepsTheNewestEventAndNeverMovesACutoffBack)
{
    // Legacy peers carry no event, so they are simply closed. The first event naming im_7 takes it
    // off that list and its own type decides from then on; im_8 stays listed.
    const C2cGuardSnapshot legacy(0, {}, { QStringLiteral("im_7"), QStringLiteral("im_8") });
    EXPECT_FALSE(legacy.canOpen(kSnapshotPeer));
    const C2cGuardSnapshot first
        = legacy.apply({ snapshotGuard(5, 7, "im_7", 2, "relationship_reopened", "2026-01-05T00:00:00Z") }, 5);
    EXPECT_EQ(first.legacyPeers(), QStringList { QStringLiteral("im_8") });
    EXPECT_TRUE(first.canOpen(kSnapshotPeer));
    // Moves the record past its starting stage, so that the checks below can tell a kept record
    // from a restarted one.
    const C2cGuardSnapshot cleaned = first.mark(7, C2cCleanupStage::conversation, QStringLiteral("cur"));
    EXPECT_EQ(first.recordFor(7)->stage, C2cCleanupStage::history); // the receiver stays as it was

    // Older epoch, or same epoch with a lower id: skipped, but the cursor still advances.
    const C2cGuardSnapshot older
        = cleaned.apply({ snapshotGuard(9, 7, "im_7", 1), snapshotGuard(4, 7, "im_7", 2, "terminated") }, 12);
    // Event 9 has the higher id but epoch 1 against the held 2; event 4 has the right epoch but
    // loses to id 5.
    EXPECT_EQ(older.recordFor(7), cleaned.recordFor(7));
    // The cursor is the second argument of apply(), not the highest event id, and a lower one such
    // as 3 does not pull it back.
    EXPECT_EQ(older.afterId(), 12);
    EXPECT_EQ(older.apply({}, 3).afterId(), 12);

    // The very event again keeps its progress.
    const C2cGuardSnapshot again
        = cleaned.apply({ snapshotGuard(5, 7, "im_7", 2, "relationship_reopened", "2026-01-05T00:00:00Z") }, 5);
    EXPECT_EQ(again.recordFor(7)->stage, C2cCleanupStage::conversation);
    EXPECT_EQ(again.recordFor(7)->cleanupCursor, QStringLiteral("cur"));

    // A newer event with an earlier not-before keeps the cutoff and starts the clean-up again.
    const C2cGuardSnapshot newer
        = cleaned.apply({ snapshotGuard(6, 7, "im_7", 2, "terminated", "2026-01-01T00:00:00Z") }, 6);
    // The later of the two boundaries is kept: 5 January is held and 1 January is offered, so the
    // cutoff stays at 5 January even though the event is accepted.
    EXPECT_EQ(newer.recordFor(7)->cutoff, snapshotTime("2026-01-05T00:00:00Z"));
    EXPECT_EQ(newer.recordFor(7)->stage, C2cCleanupStage::history);
    EXPECT_FALSE(newer.recordFor(7)->cleanupCursor);
    // Records are held per peer user id, so a newer event replaces the old record and adds none.
    EXPECT_EQ(newer.records().size(), 1);

    // One unusable event fails the page as a whole.
    C2cConversationGuard noBoundary = snapshotGuard(7, 8, "im_8");
    noBoundary.notBefore.reset();
    // The bad events have, in turn, an epoch of 0, an unknown type, no not-before and an id of 0.
    // Each follows a usable event for peer 9, so the throw shows that a good neighbour does not
    // save the page.
    for (const C2cConversationGuard &bad : { snapshotGuard(7, 8, "im_8", 0), snapshotGuard(7, 8, "im_8", 1, "paused"),
             noBoundary, snapshotGuard(0, 8, "im_8") }) {
        try {
            (void)newer.apply({ snapshotGuard(8, 9, "im_9"), bad }, 9);
            ADD_FAILURE() << "an unusable event was applied";
        } catch (const JsonFormatError &error) {
            EXPECT_STREQ(error.what(), "Invalid C2C event");
        }
    }
}

// Fills the legacy list, a record, its stage and its cursor, so that every damage case below has a
// real value to spoil.
Json storedSnapshot()
{
    const C2cGuardSnapshot snapshot
        = C2cGuardSnapshot(0, {}, { QStringLiteral("legacy") })
              .apply({ snapshotGuard(3, 7, "im_7", 1, "terminated", "2026-01-02T03:04:05.5Z") }, 3)
              .mark(7, C2cCleanupStage::complete, QStringLiteral("c1"));
    return snapshot.toJson();
}

TEST(C2cGuardSnapshotTest, TheStoredObjectRoundTripsAndDamageIsNamed)
{
    const Json stored = storedSnapshot();
    // The exact text pins the key order and the value formats: half a second is written as .500Z,
    // and an absent creation time as null instead of being left out.
    EXPECT_EQ(stored.dump(),
        R"({"version":2,"after_id":3,"legacy_peers":["legacy"],"records":[{"event":{"id":3,"peer_user_id":7,)"
        R"("peer_im_user_id":"im_7","relation_epoch":1,"event_type":"terminated","not_before":"2026-01-02T03:04:05.500Z",)"
        R"("created_at":null},"cutoff":"2026-01-02T03:04:05.500Z","stage":"complete","cleanup_cursor":"c1"}]})");
    EXPECT_EQ(
        C2cGuardSnapshot::fromJson(stored), C2cGuardSnapshot::fromJson(C2cGuardSnapshot::fromJson(stored).toJson()));
    EXPECT_EQ(C2cGuardSnapshot::fromJson(stored).recordFor(7)->stage, C2cCleanupStage::complete);

    // Two failures are told apart. An unusable header, boundary or stage gives a JsonFormatError
    // with its own text; a wrong JSON type inside a record, or for the two lists, gives a
    // JsonTypeError. An after_id stored as text belongs to the first kind despite its wrong type.
    struct Case {
        const char *name;
        std::function<void(Json &)> damage;
        const char *failure; // "type" for a type error
    };
    // In the cutoff case, 03:04:05 lies half a second before the stored not_before of 03:04:05.5,
    // which breaks the rule that a cutoff is never earlier than its event's boundary.
    const std::vector<Case> cases {
        { "after_id as text", [](Json &j) { j["after_id"] = "12"; }, "Invalid C2C snapshot" },
        { "fractional after_id", [](Json &j) { j["after_id"] = 1.5; }, "Invalid C2C snapshot" },
        { "negative after_id", [](Json &j) { j["after_id"] = -1; }, "Invalid C2C snapshot" },
        { "version 1", [](Json &j) { j["version"] = 1; }, "Invalid C2C snapshot" },
        { "cutoff before not_before", [](Json &j) { j["records"][0]["cutoff"] = "2026-01-02T03:04:05Z"; },
            "Invalid persisted C2C boundary" },
        { "unparsable cutoff", [](Json &j) { j["records"][0]["cutoff"] = "soon"; }, "Invalid persisted C2C boundary" },
        { "zone-less not_before", [](Json &j) { j["records"][0]["event"]["not_before"] = "2026-01-02T03:04:05"; },
            "Invalid persisted C2C boundary" },
        { "stage done", [](Json &j) { j["records"][0]["stage"] = "done"; }, "Invalid C2C cleanup stage" },
        { "numeric cutoff", [](Json &j) { j["records"][0]["cutoff"] = 5; }, "type" },
        { "numeric cursor", [](Json &j) { j["records"][0]["cleanup_cursor"] = 5; }, "type" },
        { "event as text", [](Json &j) { j["records"][0]["event"] = "x"; }, "type" },
        { "records as object", [](Json &j) { j["records"] = Json::object(); }, "type" },
        { "legacy peers missing", [](Json &j) { j.erase("legacy_peers"); }, "type" },
        { "legacy peer number", [](Json &j) { j["legacy_peers"] = Json::array({ 7 }); }, "type" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so the effects do not add up.
        Json damaged = stored;
        c.damage(damaged);
        try {
            (void)C2cGuardSnapshot::fromJson(damaged);
            ADD_FAILURE() << "damaged data decoded";
        } catch (const JsonFormatError &error) {
            EXPECT_STREQ(error.what(), c.failure);
        } catch (const JsonTypeError &) {
            // Reached for a type error only, so a row that expects a message text fails here. The
            // branch above likewise fails a row marked "type".
            EXPECT_STREQ("type", c.failure);
        }
    }
}

} // namespace
