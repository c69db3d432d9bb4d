/*
 * Builds a found person from a JSON object, with defaults for missing fields, and makes copies in
 * a new relationship state. The text rules and the platform id come from FriendJson.
 */
#include "api/im/friend_candidate.h"

#include "api/im/friend_summary.h"
#include "utils/json_read.h"

FriendCandidate FriendCandidate::fromJson(const Json &object)
{
    FriendCandidate candidate;
    // An unreadable id becomes 0, whereas pendingRequestId below stays none.
    candidate.id = JsonRead::toInt(object, "id").value_or(0);
    candidate.nickname = FriendJson::text(object, "nickname", FriendJson::defaultNickname());
    candidate.coboId = FriendJson::coboId(object);
    candidate.publicUserCode = FriendJson::text(object, "public_user_code");
    candidate.avatarUrl = FriendJson::text(object, "avatar_url");
    candidate.isFriend = JsonRead::lenientBool(object, "is_friend");
    candidate.isBlocked = JsonRead::lenientBool(object, "is_blocked");
    // Needs isFriend read first, as it picks the default: is_friend true without a state gives
    // "friend". A state that is sent is taken even when it disagrees with the flag.
    candidate.relationshipState = FriendJson::text(
        object, "relationship_state", candidate.isFriend ? QStringLiteral("friend") : QStringLiteral("none"));
    candidate.pendingRequestId = JsonRead::toInt(object, "pending_request_id");
    // A text that is not a valid time leaves the expiry at none, as if absent.
    if (const std::optional<QString> expires = JsonRead::optionalText(object, "pending_expires_at"))
        candidate.pendingExpiresAt = Instant::parseIso(*expires);
    candidate.recommendationType = FriendJson::text(object, "recommendation_type");
    candidate.recommendationLabel = FriendJson::text(object, "recommendation_label");
    candidate.clientRef = JsonRead::optionalText(object, "client_ref");
    return candidate;
}

QString FriendCandidate::platformId() const
{
    return FriendJson::platformId(coboId, publicUserCode);
}

FriendCandidate FriendCandidate::withRelationshipState(const QString &state) const
{
    FriendCandidate copy = *this;
    copy.relationshipState = state;
    // Other states leave isFriend as copied; the flag is raised here but not cleared.
    if (state == QLatin1String("friend"))
        copy.isFriend = true;
    return copy;
}
