/*
 * Checks the two JSON forms of a GroupCaptureEvent: the request, compared as exact text, and the
 * journal entry, which must decode back to an equal event. Each test starts from the fixed values
 * of recordingEvent(). Journal decoding is strict, so a single field of the wrong type or a
 * missing key is enough for JsonFormatError.
 */
#include "models/chat/group_capture_event.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

GroupCaptureEvent recordingEvent()
{
    GroupCaptureEvent event;
    event.clientEventId = QStringLiteral("e-1");
    event.chatGroupId = 302;
    event.expectedMembershipId = QStringLiteral("ms-9");
    event.expectedImGroupBindingId = QStringLiteral("b-3");
    event.eventType = QStringLiteral("recording_visible");
    // The +08:00 offset proves the conversion to UTC: 12:30:45.250 here must be sent as
    // 04:30:45.250Z, milliseconds kept.
    event.observedAt = *Instant::parseIso(QStringLiteral("2024-05-01T12:30:45.250+08:00"));
    event.platform = QStringLiteral("windows");
    event.detector = QStringLiteral("desktop");
    event.surface = QStringLiteral("group_chat");
    event.captureCycleId = QStringLiteral("cycle-1");
    return event;
}

TEST(GroupCaptureEventTest, RequestAndJournalKeepTheirKeyOrder)
{
    const GroupCaptureEvent event = recordingEvent();
    // The request leaves out chat_group_id; only the journal entry carries the 302, as checked
    // below.
    EXPECT_EQ(JsonRead::dumpCompact(event.toRequest()),
        R"({"client_event_id":"e-1","expected_membership_id":"ms-9","expected_im_group_binding_id":"b-3",)"
        R"("event_type":"recording_visible","observed_at":"2024-05-01T04:30:45.250Z","capture_cycle_id":"cycle-1",)"
        R"("surface":"group_chat","platform":"windows","detector":"desktop","protocol_version":2})");

    GroupCaptureEvent screenshot = event;
    screenshot.captureCycleId.reset();
    const Json journal = screenshot.toJournal();
    // An event without a cycle id writes the key with null instead of omitting it. Decoding relies
    // on that: null is accepted, an absent key is refused further down.
    EXPECT_TRUE(journal.at("capture_cycle_id").is_null());
    EXPECT_EQ(journal.at("chat_group_id"), 302);
    EXPECT_EQ(GroupCaptureEvent::fromJournal(journal), screenshot);
    EXPECT_EQ(GroupCaptureEvent::fromJournal(event.toJournal()), event);
}

TEST(GroupCaptureEventTest, JournalEntriesOfAnotherShapeAreRefused)
{
    struct Row {
        const char *key;
        Json value;
    };
    // Nothing is converted: "302" is refused although it spells a number, and so is the fraction
    // 302.5. "yesterday" has the right type but is no ISO time.
    const Row rows[] = { { "client_event_id", 7 }, { "chat_group_id", "302" }, { "chat_group_id", 302.5 },
        { "expected_membership_id", nullptr }, { "event_type", Json::array() }, { "observed_at", "yesterday" },
        { "platform", true }, { "detector", 1 }, { "surface", Json::object() }, { "capture_cycle_id", 5 } };
    for (const Row &row : rows) {
        Json entry = recordingEvent().toJournal();
        entry[row.key] = row.value;
        EXPECT_THROW((void)GroupCaptureEvent::fromJournal(entry), JsonFormatError) << row.key << row.value.dump();
    }
    Json missing = recordingEvent().toJournal();
    missing.erase("capture_cycle_id");
    EXPECT_THROW((void)GroupCaptureEvent::fromJournal(missing), JsonFormatError);
    EXPECT_THROW((void)GroupCaptureEvent::fromJournal(Json::array()), JsonFormatError);
    // The protocol version is not read back.
    Json older = recordingEvent().toJournal();
    older["protocol_version"] = 1;
    EXPECT_EQ(GroupCaptureEvent::fromJournal(older), recordingEvent());
}

} // namespace
