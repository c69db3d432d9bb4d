#include "components/discover/discover_post_list_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QList<FeedPost> discoverModelPosts(std::initializer_list<qint64> ids)
{
    QList<FeedPost> posts;
    for (const qint64 id : ids) {
        FeedPost post;
        post.id = id;
        post.title = QStringLiteral("第 %1 篇").arg(id);
        posts.append(post);
    }
    return posts;
}

// The rows a model signalled as changed, as "first-last" runs.
QStringList discoverModelChangedRuns(const QSignalSpy &spy)
{
    QStringList runs;
    for (const QList<QVariant> &call : spy)
        runs.append(QStringLiteral("%1-%2").arg(call.at(0).toModelIndex().row()).arg(call.at(1).toModelIndex().row()));
    return runs;
}

} // namespace

// An appended page inserts only its rows and marks only the kept rows whose post changed; the list shown again,
// or an equal copy of it, signals nothing; setPosts, as the discover screens use it, still marks every kept row.
TEST(DiscoverPostListModelTest, UpdatedPostsInsertTheNewRowsAndMarkOnlyChangedOnes)
{
    DiscoverPostListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    QList<FeedPost> posts = discoverModelPosts({ 1, 2, 3 });
    model.updatePosts(posts);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 0);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);

    const QList<FeedPost> same = posts;
    model.updatePosts(same);
    model.updatePosts(discoverModelPosts({ 1, 2, 3 }));
    EXPECT_TRUE(changed.isEmpty());

    inserted.clear();
    posts = discoverModelPosts({ 1, 2, 3, 4, 5 });
    posts[1].isLiked = true;
    posts[1].likeCount = 1;
    model.updatePosts(posts);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 4);
    EXPECT_EQ(discoverModelChangedRuns(changed), QStringList { QStringLiteral("1-1") });
    ASSERT_NE(model.postAt(1), nullptr);
    EXPECT_TRUE(model.postAt(1)->isLiked);
    EXPECT_EQ(model.rowCount(), 5);

    // Two runs apart, the unchanged row between them left alone.
    changed.clear();
    posts = model.posts();
    posts[0].commentCount = 3;
    posts[2].title = QStringLiteral("改过的标题");
    posts[3].commentCount = 1;
    model.updatePosts(posts);
    EXPECT_EQ(discoverModelChangedRuns(changed), (QStringList { QStringLiteral("0-0"), QStringLiteral("2-3") }));
    EXPECT_TRUE(reset.isEmpty());

    // Another order or fewer posts start the rows again.
    changed.clear();
    model.updatePosts(discoverModelPosts({ 2, 1 }));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.postAt(0)->id, 2);
    EXPECT_TRUE(changed.isEmpty());

    model.setPosts(discoverModelPosts({ 2, 1, 6 }));
    EXPECT_EQ(discoverModelChangedRuns(changed), QStringList { QStringLiteral("0-1") });
    EXPECT_EQ(model.rowCount(), 3);
}
