/*
 * Turns a member record, or its absence, into the JSON that the membership reads answer. Each
 * function takes the moment as an argument and first asks whether the membership is active then,
 * so that one answer is judged at one time throughout. Stored wishes and visible effect are kept
 * apart: values() builds both, but an inactive member's effect is the plain decoration. Nothing is
 * written or cached here.
 */
#include "api/membership/membership_json.h"

#include "core/times.h"

namespace {

Json interval(qint64 start, qint64 end)
{
    Json interval = Json::object();
    interval["start"] = json::utf8(times::iso(start));
    interval["end"] = json::utf8(times::iso(end));
    return interval;
}

// Empty ids become what the client expects: a null frame, and the theme "default". Called as
// values({}, false, {}) it gives the plain decoration.
Json values(const QString &frameId, bool badgeVisible, const QString &themeId)
{
    Json values = Json::object();
    values["frame_id"] = frameId.isEmpty() ? Json(nullptr) : Json(json::utf8(frameId));
    values["badge_visible"] = badgeVisible;
    values["theme_id"] = json::utf8(themeId.isEmpty() ? QStringLiteral("default") : themeId);
    return values;
}

} // namespace

Json MembershipJson::status(qint64 userId, const std::optional<MembershipStore::Member> &member, const QString &environment,
    qint64 nowMs)
{
    const bool active = member && member->activeAt(nowMs);
    Json status = Json::object();
    status["display_environment"] = json::utf8(environment);
    // The revision joins user and member revision, so it differs between users: user 10001 without
    // a record gets "ent-10001-0", and with revision 4 "ent-10001-4".
    status["entitlement_revision"]
        = json::utf8(QStringLiteral("ent-%1-%2").arg(userId).arg(member ? member->revision : 0));
    status["server_time"] = json::utf8(times::iso(nowMs));
    status["active_now"] = active;
    status["purchase_eligible"] = false;
    status["purchase_reason"] = "display_only";
    // The key is absent, not null, when no membership is running.
    if (active)
        status["current_contiguous_interval"] = interval(member->startAt, member->endAt);
    // An array that holds at most one interval, since a member record has a single start and end.
    Json future = Json::array();
    if (member && member->startAt > nowMs)
        future.push_back(interval(member->startAt, member->endAt));
    status["future_intervals"] = std::move(future);
    Json sources = Json::array();
    if (member) {
        Json source = Json::object();
        source["order_id"] = json::utf8(member->orderId);
        source["channel"] = json::utf8(member->channel);
        source["trial"] = false;
        source["auto_renew"] = false;
        // Not active leaves two cases, told apart by the start: still ahead is "future", otherwise
        // "expired".
        source["source_state"] = active ? "current" : (member->startAt > nowMs ? "future" : "expired");
        source["start"] = json::utf8(times::iso(member->startAt));
        source["end"] = json::utf8(times::iso(member->endAt));
        sources.push_back(std::move(source));
    }
    status["sources"] = std::move(sources);
    // A running membership changes next at its end, one still ahead at its start. After the end no
    // change is due, so the key is left out.
    if (member && nowMs < member->endAt)
        status["next_transition_at"] = json::utf8(times::iso(active ? member->endAt : member->startAt));
    return status;
}

Json MembershipJson::appearance(const Json &world, const std::optional<MembershipStore::Member> &member, qint64 nowMs)
{
    const bool active = member && member->activeAt(nowMs);
    Json snapshot = Json::object();
    snapshot["revision"] = member ? member->revision : 0;
    snapshot["member_active"] = active;
    // The preferences are shown even when the membership is not active, so the user's choices
    // remain visible while "effective" falls back to plain.
    snapshot["preferences"] = member ? values(member->frameId, member->badgeVisible, member->themeId) : values({}, false, {});
    // Copied from the entry just above, which must therefore be filled first.
    snapshot["effective"] = active ? snapshot["preferences"] : values({}, false, {});
    // hasRestore() guards the dereference of the theme. A missing restore frame is allowed and
    // comes out as null.
    snapshot["restore_preferences"] = member && member->hasRestore()
        ? values(member->restoreFrameId.value_or(QString()), member->restoreBadgeVisible, *member->restoreThemeId)
        : Json(nullptr);
    Json resources = Json::array();
    // Frames come first, then themes, in one flat list without a marker for the kind. Availability
    // follows the membership alone, so it is the same for all entries.
    for (const char *list : {"frames", "themes"}) {
        for (const Json &id : world.value(list, Json::array())) {
            Json resource = Json::object();
            resource["id"] = id;
            resource["available"] = active;
            resource["revision"] = "r1";
            resource["uri"] = nullptr;
            resources.push_back(std::move(resource));
        }
    }
    snapshot["resources"] = std::move(resources);
    return snapshot;
}

Json MembershipJson::publicProjection(const std::optional<MembershipStore::Member> &member, qint64 nowMs)
{
    const bool active = member && member->activeAt(nowMs);
    // A decoration is published until the next change that time alone makes: its lifetime, or the membership's end.
    const qint64 validUntil = active ? qMin(nowMs + kProjectionLifetimeMs, member->endAt) : nowMs + kProjectionLifetimeMs;
    // Only what is in effect is published; stored preferences of an inactive member do not appear
    // here.
    const Json shown = active ? values(member->frameId, member->badgeVisible, member->themeId) : values({}, false, {});
    Json projection = Json::object();
    projection["evaluated_at"] = json::utf8(times::iso(nowMs));
    projection["valid_until"] = json::utf8(times::iso(validUntil));
    projection["frame_id"] = shown["frame_id"];
    projection["frame_uri"] = nullptr;
    projection["theme_id"] = shown["theme_id"];
    projection["theme_uri"] = nullptr;
    projection["badge_visible"] = shown["badge_visible"];
    return projection;
}
