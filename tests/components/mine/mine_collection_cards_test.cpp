/*
 * Checks how collection lists turn records into rows, card texts and click areas, mostly without
 * painting. Small builders make records whose ids show in their names, and the expected strings
 * are compared with what the rows models and the delegates' static text helpers return. For
 * bookmarks, a recorder listens to the model's signals while a second list replaces the first, so
 * the tests pin which changes a view hears about. Geometry is tested by asking a delegate for a
 * height and then probing points inside a row of that same height.
 */
#include "components/mine/mine_bookmark_rows.h"
#include "components/mine/mine_collection_cards.h"
#include "components/mine/paged_collection_model.h"

#include <gtest/gtest.h>

namespace {

// The id is repeated in the name, so an expected text such as "社区2/已加入" tells which record landed
// in which section.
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
    // An empty label marks a community row, written as name/badge; a row with a label is a section
    // heading, written as label and count.
    for (const MineCommunityRows::Row &row : rows.rows())
        texts.append(row.label.isEmpty() ? row.community.name + u'/' + row.badge : row.label + u' ' + QString::number(row.count));
    return texts;
}

TEST(MineCommunityRowsTest, EachSectionIsHeadedOnlyWhenItHasCommunities)
{
    MineCommunityRows rows;
    rows.setCommunities({ cardsCommunity(1) }, { cardsCommunity(2), cardsCommunity(3) });
    EXPECT_EQ(cardsRowTexts(rows), (QStringList { "我创建的 1", "社区1/我创建的", "我加入的 2", "社区2/已加入", "社区3/已加入" }));
    // The same object is filled again, so this also shows that rows of the earlier call do not
    // linger.
    rows.setCommunities({}, { cardsCommunity(2) });
    EXPECT_EQ(cardsRowTexts(rows), (QStringList { "我加入的 1", "社区2/已加入" }));
    rows.setCommunities({ cardsCommunity(1) }, {});
    EXPECT_EQ(cardsRowTexts(rows), (QStringList { "我创建的 1", "社区1/我创建的" }));
}

TEST(MineCollectionCardsTest, CardTextsFollowTheirRecords)
{
    FeedPost post;
    // Leading and trailing spaces, a blank line and a Windows line end are all mixed in; each run
    // between words must shrink to one space.
    post.content = QStringLiteral("  第一行 \n\n  第二行\r\n第三行  ");
    EXPECT_EQ(MinePostCardDelegate::summary(post), QStringLiteral("第一行 第二行 第三行"));
    // Content of spaces alone counts as absent, which is what lets the preview take over.
    post.content = QStringLiteral("   ");
    post.contentPreview = QStringLiteral("预览");
    EXPECT_EQ(MinePostCardDelegate::summary(post), QStringLiteral("预览"));

    CreatorSummary creator;
    // 12345 divided by 10000 is 1.2345, shown with one decimal as "1.2万", while 8 stays below the
    // limit and is shown as it is.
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
    const MineBookmarkRowDelegate tile({});
    // The actions are worked out from the rectangle and the row's flags alone, so no widget or
    // painter is needed. A disabled action is still listed and gets "(off)" here.
    for (const MineBookmarkRowDelegate::Hit &hit : tile.actions(QRect(0, 0, 400, 140), row))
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
    // Only removal is enabled, while moving keeps its default, so the move action appears but is
    // off.
    row.unfavoriteEnabled = true;
    EXPECT_EQ(cardsBookmarkActions(row), (QStringList { "当前操作：这条收藏", "移动到分组(off)", "取消收藏" }));
    // Until now the title was empty, so the headline fell back to the trimmed content and the
    // first action used a generic name. A title replaces both.
    row.post.title = QStringLiteral("雨后老街");
    EXPECT_EQ(cardsBookmarkActions(row).front(), QStringLiteral("当前操作：雨后老街"));
    EXPECT_EQ(MineBookmarkRowDelegate::headline(row.post), QStringLiteral("雨后老街"));

    MineBookmarkRow gone;
    gone.kind = MineBookmarkRow::Kind::unavailable;
    gone.item.postId = QStringLiteral("9001");
    // Moving is allowed by the flag, yet without a group id there is nothing to move out of, so
    // only the removal is offered until the id is set below.
    gone.moveEnabled = true;
    gone.unfavoriteEnabled = true;
    EXPECT_EQ(cardsBookmarkActions(gone), QStringList { "取消收藏" });
    gone.item.groupId = QStringLiteral("bg-travel");
    EXPECT_EQ(cardsBookmarkActions(gone), (QStringList { "移出分组，保留收藏", "取消收藏" }));

    // Rows that keep their keys repaint in place; the model keeps the new flags.
    MineBookmarkRows rows;
    rows.setRows({ row });
    // Connected after the first fill, so only the second call is counted.
    int resets = 0;
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
    // The post id is the same and only a flag differs. The update must therefore arrive without a
    // reset, which would cost a view its selection and scroll position.
    row.selected = false;
    rows.setRows({ row });
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(rows.rows().front().selected);
}

MineBookmarkRow cardsBookmark(qint64 id)
{
    MineBookmarkRow row;
    row.post.id = id;
    row.post.title = QStringLiteral("收藏%1").arg(id);
    return row;
}

QList<MineBookmarkRow> cardsBookmarks(const QList<qint64> &ids)
{
    QList<MineBookmarkRow> rows;
    for (const qint64 id : ids)
        rows.append(cardsBookmark(id));
    return rows;
}

// What the model told its view while it took a new list: "+at:count", "-at:count", "~row", "reset".
QStringList cardsBookmarkChanges(const QList<qint64> &before, const QList<MineBookmarkRow> &after)
{
    // The starting list goes in before the signals are connected, so the record holds only the
    // changes from before to after.
    MineBookmarkRows rows;
    rows.setRows(cardsBookmarks(before));
    QStringList told;
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
        // Qt gives the first and last row inclusively: rows 2 to 3 are two rows and become "+2:2".
        told.append(QStringLiteral("+%1:%2").arg(first).arg(last - first + 1));
    });
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex &, int first, int last) {
        told.append(QStringLiteral("-%1:%2").arg(first).arg(last - first + 1));
    });
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &top, const QModelIndex &) { told.append(QStringLiteral("~%1").arg(top.row())); });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { told.append(QStringLiteral("reset")); });
    rows.setRows(after);
    // Checked for every case besides the signals, since a correct sequence of notices is worthless
    // if the stored rows differ from the list handed in.
    EXPECT_EQ(rows.rows(), after);
    return told;
}

TEST(MineBookmarkRowsTest, ANewListIsToldAsTheRowsItRemovesInsertsAndChanges)
{
    QList<MineBookmarkRow> selected = cardsBookmarks({ 1, 2, 3 });
    selected[1].selected = true;
    struct Case {
        const char *name;
        QList<qint64> before;
        QList<MineBookmarkRow> after;
        QStringList told;
    };
    // Positions refer to the list as it stands at that step, and removals come first. For 1,2,3 to
    // 9,1,3,5: "-1:1" drops 2 and leaves 1,3; "+0:1" puts 9 in front; "+3:1" adds 5 at the end.
    // When kept rows change their relative order, as in 3,1,2, a reset is expected instead.
    const QList<Case> cases {
        { "a page appended", { 1, 2 }, cardsBookmarks({ 1, 2, 3, 4 }), { "+2:2" } },
        { "the same rows", { 1, 2 }, cardsBookmarks({ 1, 2 }), {} },
        { "one flag flipped", { 1, 2, 3 }, selected, { "~1" } },
        { "a bookmark gone from the middle", { 1, 2, 3, 4 }, cardsBookmarks({ 1, 4 }), { "-1:2" } },
        { "gone and new at once", { 1, 2, 3 }, cardsBookmarks({ 9, 1, 3, 5 }), { "-1:1", "+0:1", "+3:1" } },
        { "everything replaced", { 1, 2 }, cardsBookmarks({ 7, 8 }), { "-0:2", "+0:2" } },
        { "a new order", { 1, 2, 3 }, cardsBookmarks({ 3, 1, 2 }), { "reset" } },
        { "into an empty list", {}, cardsBookmarks({ 1 }), { "+0:1" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cardsBookmarkChanges(c.before, c.after), c.told);
    }
    // A post and a gone bookmark of the same id are different rows.
    MineBookmarkRow gone;
    gone.kind = MineBookmarkRow::Kind::unavailable;
    gone.item.postId = QStringLiteral("1");
    EXPECT_EQ(cardsBookmarkChanges({ 1 }, { gone }), (QStringList { "-0:1", "+0:1" }));
}

FeedPost cardsPost(const QString &community)
{
    FeedPost post;
    post.id = 5;
    post.author.displayName = QStringLiteral("林小雨");
    post.title = QStringLiteral("雨后");
    post.likeCount = 12;
    post.commentCount = 3;
    if (!community.isEmpty())
        post.community = FeedCommunity { 8, community };
    return post;
}

TEST(MinePostCardDelegateTest, TheCountsSitLeftWithTheCommunityBesideThemOrUnderThemWhenTooShort)
{
    MinePostCardDelegate card({});
    PagedCollectionModel model;
    // Measures through a model because the delegate reads the post from the index. The width goes
    // in through the option's rectangle, as the height depends on it.
    const auto heightAt = [&](const FeedPost &post, int width) {
        model.setItems({ PagedItem { QString::number(post.id), QVariant::fromValue(post) } });
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 10);
        return card.sizeHint(option, model.index(0)).height();
    };
    const FeedPost plain = cardsPost(QString());
    const FeedPost inCommunity = cardsPost(QStringLiteral("城市漫步摄影社"));
    // At 720 the community fits beside the counts and adds no height; at 150 it moves to a line of
    // its own and the card grows.
    EXPECT_EQ(heightAt(inCommunity, 720), heightAt(plain, 720));
    EXPECT_GT(heightAt(inCommunity, 150), heightAt(plain, 150));

    // Along the middle of the count line: the like, then the comment, the rest of the card opens the post.
    const int width = 720;
    // The row must have the height the delegate asked for, or the count line would not lie where
    // the probe below looks for it.
    const QRect row(0, 0, width, heightAt(plain, width));
    int like = -1;
    int comment = -1;
    // Counted up from the bottom edge, since the title and text above can vary in height.
    const int y = row.bottom() - 16 - 16;
    // Walks from left to right and keeps the first x of each area. A value still at -1 afterwards
    // means the area was never hit.
    for (int x = 0; x < width; ++x) {
        const MinePostCardDelegate::Hit hit = card.hitAt(row, plain, QPoint(x, y));
        if (hit == MinePostCardDelegate::Hit::like && like < 0)
            like = x;
        if (hit == MinePostCardDelegate::Hit::comment && comment < 0)
            comment = x;
    }
    EXPECT_GE(like, 0);
    EXPECT_GT(comment, like);
    // A third of 720 is 240, so the comment area must begin left of that.
    EXPECT_LT(comment, width / 3);
    EXPECT_EQ(card.hitAt(row, plain, QPoint(width - 20, y)), MinePostCardDelegate::Hit::card);
    EXPECT_EQ(card.hitAt(row, plain, QPoint(width / 2, 30)), MinePostCardDelegate::Hit::card);
    EXPECT_EQ(card.hitAt(row, plain, QPoint(width / 2, row.bottom() + 5)), MinePostCardDelegate::Hit::none);
}

} // namespace
