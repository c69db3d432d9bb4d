#pragma once

#include "api/community/community_summary.h"
#include "api/creator/creator_summary.h"
#include "api/feed/feed_post.h"
#include "api/search/search_scope.h"
#include "models/common/cursor_page.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// One answer of "/search/results": a page of each kind, each absent when the reply holds no object for it. An
// absent page and an empty one both mean no results of that kind.
struct SearchResultsData final {
    QString keyword;
    SearchScope scope = SearchScope::All;
    std::optional<CursorPage<CreatorSummary>> creators;
    std::optional<CursorPage<FeedPost>> contents;
    std::optional<CursorPage<CommunitySummary>> communities;

    // A page value that is not an object leaves that page absent; never fails on one.
    [[nodiscard]] static SearchResultsData fromJson(const Json &object);
};
