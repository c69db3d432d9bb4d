#pragma once

#include "api/feed/feed_post.h"
#include "viewmodels/post/post_media_grid_view.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The follow button a page may put at the end of a card's author line.
struct PostFeedCardFollow final {
    bool isFollowing = false;
    bool busy = false;

    friend bool operator==(const PostFeedCardFollow &, const PostFeedCardFollow &) = default;
};

// Everything one feed card shows, decided by the page that lists the posts: the card itself holds no state.
// A list hands it to PostFeedCardDelegate through PostFeedCardDelegate::ContentRole.
struct PostFeedCardContent final {
    // The post as the list fetched it; the action row shows the interaction overlay's copy of it.
    FeedPost post;
    // The author line.
    QString authorName;
    QString avatarUrl;
    QString subtitle;
    bool verified = false;
    std::optional<PostFeedCardFollow> follow;
    // A pill at the end of the author line (a community's name), one line.
    std::optional<QString> tag;
    // A "more" button after it whose press opens the page's menu for the post; the text is its tooltip.
    std::optional<QString> menuToolTip;
    // Shown trimmed, when not blank.
    QString title;
    QString body;
    std::optional<QString> footer;
    PostMediaGridContent media;
    bool showShare = true;
    // A click on the card opens the post (PostFeedCardList::postActivated).
    bool tappable = true;

    // A card shows at most a few lines of its title and body, so builders keep only this many UTF-16 units of
    // each (PostTextExcerpt::excerpt): a post of megabytes costs what a short one costs to copy, compare and lay out.
    static constexpr qsizetype kTextExcerptLimit = 2000;
    [[nodiscard]] static QString excerpt(const QString &text);

    // The usual card of a feed post: the author's name and avatar, the given subtitle, the title, the content
    // (or its preview when the content is empty), the post's images and its community as the footer.
    [[nodiscard]] static PostFeedCardContent fromPost(const FeedPost &post, const QString &subtitle = {});

    friend bool operator==(const PostFeedCardContent &, const PostFeedCardContent &) = default;
};

Q_DECLARE_METATYPE(PostFeedCardContent)
