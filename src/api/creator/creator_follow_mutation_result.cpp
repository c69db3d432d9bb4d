#include "api/creator/creator_follow_mutation_result.h"

#include "api/creator/creator_json.h"

CreatorFollowMutationResult CreatorFollowMutationResult::fromJson(const Json &json)
{
    CreatorFollowMutationResult result;
    // "creator_id" comes along and is not kept: the caller knows whom it followed.
    result.isFollowing = CreatorJson::flag(json, "is_following");
    result.followerCount = CreatorJson::integer(json, "follower_count");
    result.changed = CreatorJson::flag(json, "changed");
    result.projectionPending = CreatorJson::flag(json, "projection_pending");
    return result;
}
