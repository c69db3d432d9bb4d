#pragma once

#include "core/json.h"

#include <optional>

struct ServerContext;

// What a shared post, creator or community shows of itself: {"title","summary","image_url","avatar_url",
// "author_name","metrics"}. Nothing when the target does not exist (or a post is not published).
namespace sharePresenter {

[[nodiscard]] std::optional<Json> presentation(ServerContext &context, const QString &targetType, qint64 targetId);

} // namespace sharePresenter
