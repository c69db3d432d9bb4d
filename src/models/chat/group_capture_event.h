#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One capture observed while a group chat was on screen, waiting to be reported. Made by the capture coordinator
// or read back from its journal; its client event id is also the report's idempotency key.
struct GroupCaptureEvent final {
    QString clientEventId;
    qint64 chatGroupId = 0;
    QString expectedMembershipId;
    QString expectedImGroupBindingId;
    QString eventType; // "screenshot", "recording_visible" or "capture_visible"
    Instant observedAt;
    QString platform;
    QString detector;
    QString surface; // "group_chat"
    std::optional<QString> captureCycleId; // the recording cycle of an exposure; none for a screenshot

    // The report's body, its keys in this order; the group id travels in the path.
    [[nodiscard]] Json toRequest() const;
    // The body plus "chat_group_id".
    [[nodiscard]] Json toJournal() const;
    // Reads a journal entry strictly; throws JsonFormatError on any field of another type or an unreadable time.
    [[nodiscard]] static GroupCaptureEvent fromJournal(const Json &object);

    friend bool operator==(const GroupCaptureEvent &, const GroupCaptureEvent &) = default;
};
