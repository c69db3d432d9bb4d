#pragma once

#include "components/post/post_feed_card_content.h"

struct HomePost;

// A new creator's post in the home feed, shown as a feed card: the author line with the published label and,
// when asked, the follow button; the title, the content preview, the cover as a lone adaptive image, and the
// action row with share over the post's interaction record. The author line opens nothing.
class NewCreatorPostCard final {
public:
    NewCreatorPostCard() = delete;

    // displayName: the author's name as the page resolved it (a remark for the creator wins).
    [[nodiscard]] static PostFeedCardContent content(const HomePost &post, bool showFollowButton, const QString &displayName);
};
