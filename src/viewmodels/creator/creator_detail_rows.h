#pragma once

#include "api/creator/creator_detail.h"
#include "api/feed/feed_post.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct CreatorDetailViewState;

// One row of the posts or community tab of a creator's page.
struct CreatorDetailRow final {
    enum class Kind { pinnedWork, post, communityGuide, communityPost, empty, loadMore, end };
    enum class LoadMore { idle, loading, failed };

    Kind kind = Kind::empty;
    FeedPost post;
    CreatorPinnedWork pinnedWork;
    // The empty box's text, or the author's shown name of a community post.
    QString text;
    LoadMore loadMore = LoadMore::idle;
    // The community guide card.
    qint64 communityId = 0;
    QString communityName;
    std::optional<qint64> memberCount;
    std::optional<qint64> communityPostCount;
};

// The rows of the two listed tabs, from the view model's state.
namespace CreatorDetailRows {

// The pinned works first, then the posts without those pinned, then the load-more row and the end line.
[[nodiscard]] QList<CreatorDetailRow> posts(const CreatorDetailViewState &state);
// The guide card of the creator's community and its posts; authorName gives an author's shown name.
[[nodiscard]] QList<CreatorDetailRow> community(
    const CreatorDetailViewState &state, const std::function<QString(const FeedAuthor &)> &authorName);

} // namespace CreatorDetailRows
