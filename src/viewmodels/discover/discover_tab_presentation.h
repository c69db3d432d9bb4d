#pragma once

#include "api/community/community_summary.h"
#include "api/feed/feed_author.h"
#include "api/feed/feed_post.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct DiscoverTabState;

// What one inner tab of the discover screen shows for its state, worked out apart from the widgets that draw it.
struct DiscoverTabPresentation final {
    enum class Body {
        PostSkeleton, // tabs 0 and 1, first load
        CommunitySkeleton, // tab 2, first load
        Error, // first load failed: "发现页暂时加载失败" with "重新加载"
        EmptyPosts, // "还没有动态，稍后再来看看"
        Posts,
        EmptyCommunities, // "还没有社区，去关注喜欢的 UP 主吧"
        Communities,
    };
    enum class End {
        Space, // 96 px of room under the content
        LoadMore, // "加载更多"
        LoadingMore, // "正在加载…", disabled
    };

    static inline const QString kErrorText = QStringLiteral("发现页暂时加载失败");
    static inline const QString kReloadText = QStringLiteral("重新加载");
    static inline const QString kRetryText = QStringLiteral("重试");
    static inline const QString kEmptyPostsText = QStringLiteral("还没有动态，稍后再来看看");
    static inline const QString kEmptyCommunitiesText = QStringLiteral("还没有社区，去关注喜欢的 UP 主吧");
    static inline const QString kLoadMoreText = QStringLiteral("加载更多");
    static inline const QString kLoadingMoreText = QStringLiteral("正在加载…");
    static inline const QString kRecommendedTitle = QStringLiteral("推荐社区");
    static inline const QString kMoreCommunitiesText = QStringLiteral("查看更多");
    static inline const QString kMoreCommunitiesLoadingText = QStringLiteral("加载中…");
    static constexpr int kMaxFollowingAuthors = 4;

    // The notice row above a loaded tab's content, with "重试".
    std::optional<QString> notice;
    // Tab 1 only: the row that starts with "发现更多".
    bool showsFollowingHeader = false;
    // The distinct authors of the loaded following posts, in the order of their first post, at most four.
    QList<FeedAuthor> followingAuthors;
    Body body = Body::PostSkeleton;
    End end = End::Space;
    // Tab 2: "已加入的社区（N）" and the joined cards.
    QString joinedTitle;
    QList<CommunitySummary> joined;
    // Tab 2: the "推荐社区" section (not-joined recommended communities) when it shows.
    bool showsRecommended = false;
    QList<CommunitySummary> recommended;
    // Tab 2: the section's "查看更多" action, and whether it reads "加载中…" and is disabled.
    bool showsMoreCommunities = false;
    bool moreCommunitiesLoading = false;
    QSet<qint64> pendingCommunityIds;

    static inline const QString kCreatorPostPill = QStringLiteral("创作者动态");
    static inline const QString kLifePostPill = QStringLiteral("生活记录");

    // The small pill at the end of a post's author line.
    [[nodiscard]] static QString postPill(const FeedPost &post);
    // The post's content, or its preview when the content is empty.
    [[nodiscard]] static QString postBody(const FeedPost &post);
    // "来自 <community>" for a post of a community.
    [[nodiscard]] static std::optional<QString> postFooter(const FeedPost &post);

    [[nodiscard]] static DiscoverTabPresentation of(int tabIndex, const DiscoverTabState &state);
    // "已加入的社区（3）".
    [[nodiscard]] static QString joinedTitleFor(qsizetype count);
};
