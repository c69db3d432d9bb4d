/*
 * Decodes, writes and checks guard events about one-to-one relationships. Decoding does not reject
 * an event: a bad integer becomes 0 and a bad time none, and isUsable() then tells whether the
 * ids, the epoch and the event type can be worked with.
 */
#include "models/im/c2c_conversation_guard.h"

#include "utils/json_read.h"
#include "utils/text.h"

#include <QTimeZone>

namespace {

constexpr auto kGuardTerminated = "terminated";
constexpr auto kGuardReopened = "relationship_reopened";

// A text without a zone would be read as local time and so name a different instant on every machine: such a
// cut-off is refused. Reading it in two zones tells the two apart.
std::optional<Instant> guardInstant(const Json &object, std::string_view key)
{
    const std::optional<QString> text = JsonRead::optionalText(object, key);
    if (!text)
        return std::nullopt;
    // "2024-05-01T10:00:00" gives 10:00 UTC in the first reading and 02:00 UTC in the second, so
    // it is refused; with a final "Z" both give 10:00 UTC.
    const std::optional<Instant> inUtc = Instant::parseIso(*text, QTimeZone::utc());
    const std::optional<Instant> elsewhere = Instant::parseIso(*text, QTimeZone(8 * 3600));
    if (!inUtc || !elsewhere || *inUtc != *elsewhere)
        return std::nullopt;
    return inUtc;
}

Json guardInstantJson(const std::optional<Instant> &instant)
{
    // The text has to carry its zone, or guardInstant would drop the time when the guard is read
    // back.
    return instant ? Json(JsonRead::toStd(instant->toIsoUtc())) : Json(nullptr);
}

} // namespace

C2cConversationGuard C2cConversationGuard::fromJson(const Json &object)
{
    C2cConversationGuard guard;
    guard.id = JsonRead::lenientIntRefusingFloats(object, "id");
    guard.peerUserId = JsonRead::lenientIntRefusingFloats(object, "peer_user_id");
    guard.peerImUserId = Text::trim(JsonRead::optionalText(object, "peer_im_user_id").value_or(QString()));
    guard.relationEpoch = JsonRead::lenientIntRefusingFloats(object, "relation_epoch");
    guard.eventType = JsonRead::optionalText(object, "event_type").value_or(QString());
    guard.notBefore = guardInstant(object, "not_before");
    guard.createdAt = guardInstant(object, "created_at");
    return guard;
}

Json C2cConversationGuard::toJson() const
{
    // These keys must stay those of fromJson, since persisted guards are in this form.
    return Json { { "id", id }, { "peer_user_id", peerUserId }, { "peer_im_user_id", JsonRead::toStd(peerImUserId) },
        { "relation_epoch", relationEpoch }, { "event_type", JsonRead::toStd(eventType) },
        { "not_before", guardInstantJson(notBefore) }, { "created_at", guardInstantJson(createdAt) } };
}

bool C2cConversationGuard::isRelationshipReopened() const
{
    return eventType == QLatin1String(kGuardReopened);
}

bool C2cConversationGuard::isUsable() const
{
    // Neither the times nor peerImUserId are tested, so a usable guard may lack its cut-off. The
    // event type is compared as sent, so surrounding spaces make the guard unusable.
    return id >= 1 && peerUserId >= 1 && relationEpoch >= 1
        && (eventType == QLatin1String(kGuardTerminated) || eventType == QLatin1String(kGuardReopened));
}
