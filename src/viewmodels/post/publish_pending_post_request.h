#pragma once

#include "utils/json.h"

#include <QString>

struct CreatePostRequest;

// A post without images kept with its pending publication: the createPost arguments as a JSON object (the key
// travels beside it), so that "确认发布结果" after a restart sends exactly what was sent before.
namespace PublishPendingPostRequest {

// {"post_type", "content", "topic_ids", "community_id" (or null), "activity_id" (or null), "location_text" (or
// null), "show_location"}; no asset ids: a post with images goes through its publication.
[[nodiscard]] Json toJson(const CreatePostRequest &request);
// Strict: throws JsonFormatError for a missing field or another type.
[[nodiscard]] CreatePostRequest fromJson(const Json &json, const QString &idempotencyKey);

} // namespace PublishPendingPostRequest
