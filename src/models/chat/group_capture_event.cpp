/*
 * Converts a capture event to the body of its report and to a journal entry, and reads such an
 * entry back. The journal form is built on the request form, so a field added to the request
 * reaches the journal too. Reading back is strict and lists its fields separately, which makes
 * toRequest and fromJournal a pair to change together.
 */
#include "models/chat/group_capture_event.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

constexpr int kCaptureProtocolVersion = 2;

} // namespace

Json GroupCaptureEvent::toRequest() const
{
    Json body = Json::object();
    body["client_event_id"] = JsonRead::toStd(clientEventId);
    body["expected_membership_id"] = JsonRead::toStd(expectedMembershipId);
    body["expected_im_group_binding_id"] = JsonRead::toStd(expectedImGroupBindingId);
    body["event_type"] = JsonRead::toStd(eventType);
    body["observed_at"] = JsonRead::toStd(observedAt.toIsoUtc());
    // The key is written even without a cycle, as null, because fromJournal refuses an entry that
    // lacks it.
    body["capture_cycle_id"] = captureCycleId ? Json(JsonRead::toStd(*captureCycleId)) : Json(nullptr);
    body["surface"] = JsonRead::toStd(surface);
    body["platform"] = JsonRead::toStd(platform);
    body["detector"] = JsonRead::toStd(detector);
    // fromJournal does not read this back, so a restored event is sent with the constant of the
    // running build.
    body["protocol_version"] = kCaptureProtocolVersion;
    return body;
}

Json GroupCaptureEvent::toJournal() const
{
    Json entry = toRequest();
    // The request body has no group id, yet a restored event needs one to be reported.
    entry["chat_group_id"] = chatGroupId;
    return entry;
}

GroupCaptureEvent GroupCaptureEvent::fromJournal(const Json &object)
{
    if (!object.is_object())
        throw JsonFormatError("capture journal entry is not an object");
    GroupCaptureEvent event;
    // Requiring a new key here makes entries already written without it unreadable.
    event.clientEventId = JsonRead::requireString(object, "client_event_id");
    event.chatGroupId = JsonRead::requireInt(object, "chat_group_id");
    event.expectedMembershipId = JsonRead::requireString(object, "expected_membership_id");
    event.expectedImGroupBindingId = JsonRead::requireString(object, "expected_im_group_binding_id");
    event.eventType = JsonRead::requireString(object, "event_type");
    const std::optional<Instant> observedAt = Instant::parseIso(JsonRead::requireString(object, "observed_at"));
    if (!observedAt)
        throw JsonFormatError("observed_at is not a date-time");
    event.observedAt = *observedAt;
    event.platform = JsonRead::requireString(object, "platform");
    event.detector = JsonRead::requireString(object, "detector");
    event.surface = JsonRead::requireString(object, "surface");
    // A text or null; an entry without the key is as malformed as one of another type.
    if (!JsonRead::find(object, "capture_cycle_id"))
        throw JsonFormatError("capture_cycle_id is missing");
    event.captureCycleId = JsonRead::optionalStringStrict(object, "capture_cycle_id");
    return event;
}
