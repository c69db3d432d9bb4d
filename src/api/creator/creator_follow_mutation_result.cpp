#include "api/creator/creator_follow_mutation_result.h"

#include "utils/json_read.h"

CreatorFollowMutationResult CreatorFollowMutationResult::fromJson(const Json &json)
{
    CreatorFollowMutationResult result;
    // "creator_id" comes along and is not kept: the caller knows whom it followed.
    result.isFollowing = JsonRead::lenientTrueOrOneText(json, "is_following");
    result.followerCount = JsonRead::lenientParsedInt(json, "follower_count");
    result.changed = JsonRead::lenientTrueOrOneText(json, "changed");
    result.projectionPending = JsonRead::lenientTrueOrOneText(json, "projection_pending");
    return result;
}
