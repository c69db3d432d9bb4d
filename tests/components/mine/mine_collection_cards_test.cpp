#include "components/mine/mine_bookmark_rows.h"
#include "components/mine/mine_collection_cards.h"

#include <gtest/gtest.h>

namespace {

CommunitySummary cardsCommunity(qint64 id)
{
    CommunitySummary community;
    community.id = id;
    community.name = QStringLiteral("社区%1").arg(id);
    return community;
}

QStringList cardsRowTexts(const MineCommunityRows &rows)
{
    QStringList texts;
    for (const MineCommunityRows::Row &row : rows.rows())
        texts.append(row.label.isEmpty() ? row.community.name + u'/' + row.badge : row.label + u' ' + QString::number(row.count));
    return texts;
}

TEST(MineCommunityRowsTest, EachSectionIsHeadedOnlyWhenItHasCommunities)
{
    MineCommunityRows rows;
    rows.setCommunities({ cardsCommunity(1) }, { cardsCommunity(2), cardsCommunity(3) });
    EXPECT_EQ(cardsRowTexts(rows), (QStringList { "我创建的 1", "社区1/我创建的", "我加入的 2", "社区2/已加入", "社区3/已加入" }));
    rows.setCommunities({}, { cardsCommunity(2) });
    EXPECT_EQ(cardsRowTexts(rows), (QStringList { "我加入的 1", "社区2/已加入" }));
    rows.setCommunities({ cardsCommunity(1) }, {});
    EXPECT_EQ(cardsRowTexts(rows), (QStringList { "我创建的 1", "社区1/我创建的" }));
}

TEST(MineCollectionCardsTest, CardTextsFollowTheirRecords)
{
    FeedPost post;
    post.content = QStringLiteral("  第一行 \n\n  第二行\r\n第三行  ");
    EXPECT_EQ(MinePostCardDelegate::summary(post), QStringLiteral("第一行 第二行 第三行"));
    post.content = QStringLiteral("   ");
    post.contentPreview = QStringLiteral("预览");
    EXPECT_EQ(MinePostCardDelegate::summary(post), QStringLiteral("预览"));

    CreatorSummary creator;
    creator.followerCount = 12345;
    creator.postCount = 8;
    EXPECT_EQ(MineCreatorRowDelegate::interestLabel(creator), QStringLiteral("待补齐"));
    EXPECT_EQ(MineCreatorRowDelegate::countsLine(creator), QStringLiteral("1.2万 粉丝  ·  8 作品"));
    creator.mainInterests.append(CreatorTaxonomyItem {});
    creator.mainInterests.front().name = QStringLiteral("摄影");
    EXPECT_EQ(MineCreatorRowDelegate::interestLabel(creator), QStringLiteral("摄影"));

    CommunitySummary community = cardsCommunity(4);
    community.memberCount = 12;
    community.postCount = 3;
    community.creator.displayName = QStringLiteral("山野阿青");
    EXPECT_EQ(MineCommunityRowDelegate::subtitle(community), QStringLiteral("12 成员  ·  3 条动态\n山野阿青"));
}

QStringList cardsBookmarkActions(const MineBookmarkRow &row)
{
    QStringList texts;
    for (const MineBookmarkRowDelegate::Hit &hit : MineBookmarkRowDelegate::actions(QRect(0, 0, 400, 140), row))
        texts.append(hit.text + (hit.enabled ? QString() : QStringLiteral("(off)")));
    return texts;
}

TEST(MineBookmarkRowDelegateTest, OnlyTheSelectedPostOpensItsActionsAndAGoneBookmarkOffersWhatItsGroupAllows)
{
    MineBookmarkRow row;
    row.post.id = 7;
    row.post.content = QStringLiteral("  正文  ");
    EXPECT_EQ(MineBookmarkRowDelegate::headline(row.post), QStringLiteral("正文"));
    EXPECT_EQ(cardsBookmarkActions(row), QStringList { "整理收藏" });
    row.selected = true;
    row.unfavoriteEnabled = true;
    EXPECT_EQ(cardsBookmarkActions(row), (QStringList { "当前操作：这条收藏", "移动到分组(off)", "取消收藏" }));
    row.post.title = QStringLiteral("雨后老街");
    EXPECT_EQ(cardsBookmarkActions(row).front(), QStringLiteral("当前操作：雨后老街"));
    EXPECT_EQ(MineBookmarkRowDelegate::headline(row.post), QStringLiteral("雨后老街"));

    MineBookmarkRow gone;
    gone.kind = MineBookmarkRow::Kind::unavailable;
    gone.item.postId = QStringLiteral("9001");
    gone.moveEnabled = true;
    gone.unfavoriteEnabled = true;
    EXPECT_EQ(cardsBookmarkActions(gone), QStringList { "取消收藏" });
    gone.item.groupId = QStringLiteral("bg-travel");
    EXPECT_EQ(cardsBookmarkActions(gone), (QStringList { "移出分组，保留收藏", "取消收藏" }));

    // Rows that keep their keys repaint in place; the model keeps the new flags.
    MineBookmarkRows rows;
    rows.setRows({ row });
    int resets = 0;
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    row.selected = false;
    rows.setRows({ row });
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(rows.rows().front().selected);
}

} // namespace
