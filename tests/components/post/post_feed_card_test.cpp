/*
 * Checks the feed card from its layout up to a working list. The first tests compute a layout from
 * plain content and compare gaps, line counts and edges, with no widget involved. The fixture then
 * builds the whole chain: fake feed, media and image sources behind a provider container, the
 * actions, the card list with its delegate, and a paged list whose items are turned into card
 * content. Its tests click into regions taken from the delegate's own layout, and move the fake
 * clock by hand to let images arrive.
 */
#include "api/feed/feed_repository_providers.h"
#include "api/media/fake_post_media_repository.h"
#include "api/media/post_media_loader.h"
#include "api/media/post_media_providers.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_list.h"
#include "components/post/post_feed_card_media_pool.h"
#include "components/post/post_feed_card_style.h"
#include "platform/images/scripted_image_loader.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "stores/paging/paged_list_model.h"
#include "support/fake_clock.h"
#include "support/gated_like_feed_repository.h"
#include "support/run_task.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_grid_controller.h"
#include "viewmodels/post/post_media_source.h"
#include "platform/session/session_providers.h"

#include <QFontMetrics>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace testsupport;

namespace {

const Provider<SessionIdentity> feedCardIdentitySource(
    "feedCardIdentitySource", [](Ref &) { return SessionIdentity { 1, QStringLiteral("u1") }; });

// Falls back to 390 when the variable is unset, is no number or is not positive;
// qEnvironmentVariableIntValue reports the first two through ok.
int feedCardShotWidth()
{
    bool ok = false;
    const int width = qEnvironmentVariableIntValue("MAROVANE_SHOT_WIDTH", &ok);
    return ok && width > 0 ? width : 390;
}

FeedPost feedCardPost(qint64 id, const QString &title, const QString &content, int images)
{
    FeedPost post;
    post.id = id;
    post.author.displayName = QStringLiteral("创作者%1").arg(id);
    post.title = title;
    post.content = content;
    post.assetCount = images;
    // At most two addresses go into the post even when assetCount is higher: 4 images give two
    // assets. The fixture's media repository answers with the full set.
    for (int i = 0; i < std::min(images, 2); ++i)
        post.assets.append(QStringLiteral("https://cdn.example/feed/%1-%2.png").arg(id).arg(i));
    post.likeCount = 12345 * id;
    post.commentCount = 8 * id;
    return post;
}

PostFeedCardContent feedCardContent(const QString &title, const QString &body, std::optional<QString> footer = {})
{
    PostFeedCardContent content;
    content.post.id = 1;
    content.authorName = QStringLiteral("作者");
    content.subtitle = QStringLiteral("3 分钟前");
    content.title = title;
    content.body = body;
    content.footer = std::move(footer);
    content.media.postId = 1;
    content.media.assetCount = 0;
    return content;
}

TEST(PostFeedCardLayoutTest, GapsFollowWhichTextsAreNotBlank)
{
    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    const PostMediaGridView noMedia;
    const PostFeedCardLayout headerOnly = PostFeedCardLayout::compute(feedCardContent(QStringLiteral("  "), {}), noMedia, 390);
    EXPECT_TRUE(headerOnly.titleLines.isEmpty());
    EXPECT_TRUE(headerOnly.bodyLines.isEmpty());
    // QRect::bottom() is top + height - 1, so + 1 gives the first row of pixels below; the
    // comparisons further down do the same.
    const int headerBottom = headerOnly.avatarTap.bottom() + 1;
    EXPECT_EQ(headerOnly.actions.top(), headerBottom + s.actionsGap);

    // A blank title and a body: the 12 px gap before the body, no 4 px gap.
    const PostFeedCardLayout bodyOnly
        = PostFeedCardLayout::compute(feedCardContent(QStringLiteral(" \u3000"), QStringLiteral(" 正文 ")), noMedia, 390);
    // U+3000, the ideographic space, counts as blank like an ordinary one.
    EXPECT_TRUE(bodyOnly.title.isEmpty());
    EXPECT_EQ(bodyOnly.body.top(), headerBottom + s.headerTextGap);
    EXPECT_EQ(bodyOnly.bodyLines, QStringList { QStringLiteral("正文") });

    const PostFeedCardLayout both
        = PostFeedCardLayout::compute(feedCardContent(QStringLiteral("标题"), QStringLiteral("正文")), noMedia, 390);
    EXPECT_EQ(both.title.top(), headerBottom + s.headerTextGap);
    EXPECT_EQ(both.body.top(), both.title.bottom() + 1 + s.titleBodyGap);

    // A footer of white space only shows nothing; a real one sits 8 px under what precedes it.
    const PostFeedCardLayout blankFooter = PostFeedCardLayout::compute(
        feedCardContent({}, QStringLiteral("正文"), QStringLiteral(" \t ")), noMedia, 390);
    EXPECT_TRUE(blankFooter.footer.isEmpty());
    const PostFeedCardLayout footer = PostFeedCardLayout::compute(
        feedCardContent({}, QStringLiteral("正文"), QStringLiteral(" 来自 摄影社区 ")), noMedia, 390);
    EXPECT_EQ(footer.shownFooter, QStringLiteral("来自 摄影社区"));
    EXPECT_EQ(footer.footer.top(), footer.body.bottom() + 1 + s.footerGap);
    EXPECT_EQ(footer.actions.top(), footer.footer.bottom() + 1 + s.actionsGap);
}

// A tag and a "more" button end the author line, in that order, and the name gives way to them; the button is a
// control of its own with its tooltip.
TEST(PostFeedCardLayoutTest, ATagAndAMenuButtonEndTheAuthorLine)
{
    const PostMediaGridView noMedia;
    PostFeedCardContent content = feedCardContent({}, QStringLiteral("正文"));
    // Kept as the reference: the tag and button added below must not move the body.
    const PostFeedCardLayout plain = PostFeedCardLayout::compute(content, noMedia, 390);
    EXPECT_TRUE(plain.tag.isEmpty());
    EXPECT_TRUE(plain.menu.isEmpty());
    content.authorName = QString(QStringLiteral("名字很长的作者")).repeated(6);
    content.tag = QStringLiteral("雨天读书会");
    content.menuToolTip = QStringLiteral("治理操作");
    const PostFeedCardLayout l = PostFeedCardLayout::compute(content, noMedia, 390);
    ASSERT_FALSE(l.tag.isEmpty());
    ASSERT_FALSE(l.menu.isEmpty());
    EXPECT_EQ(l.shownTag, QStringLiteral("雨天读书会"));
    EXPECT_LT(l.tag.right(), l.menu.left());
    EXPECT_LE(l.menu.right(), l.card.right());
    EXPECT_LT(l.nameBlock.right(), l.tag.left());
    EXPECT_TRUE(l.shownName.endsWith(QChar(0x2026)));
    EXPECT_EQ(l.body.top(), plain.body.top());
}

TEST(PostFeedCardLayoutTest, LongTextsStopAtTheirLinesSoTheCardHeightIsBounded)
{
    const PostMediaGridView noMedia;
    const QString longText = QString(QStringLiteral("很长的一段文字")).repeated(80);
    const PostFeedCardLayout l = PostFeedCardLayout::compute(feedCardContent(longText, longText), noMedia, 390);
    ASSERT_EQ(l.titleLines.size(), 2);
    ASSERT_EQ(l.bodyLines.size(), 3);
    EXPECT_TRUE(l.titleLines.last().endsWith(QChar(0x2026)));
    EXPECT_TRUE(l.bodyLines.last().endsWith(QChar(0x2026)));
    const PostFeedCardLayout longer
        = PostFeedCardLayout::compute(feedCardContent(longText.repeated(3), longText.repeated(3)), noMedia, 390);
    // Three times the text gives the same height, because the lines are capped before they add to
    // it.
    EXPECT_EQ(longer.height, l.height);
    // Lines that fit keep their text whole.
    const QStringList two = PostFeedCardLayout::elidedLines(QStringLiteral("第一行\n第二行"),
        PostFeedCardStyle::standard().body.font, 300, 3);
    // Two lines of the three allowed: the line break is kept and nothing is elided.
    EXPECT_EQ(two, (QStringList { QStringLiteral("第一行"), QStringLiteral("第二行") }));
}

TEST(PostFeedCardLayoutTest, AWideRowKeepsTheCardAtTheContentWidthCentred)
{
    const PostFeedCardLayout wide
        = PostFeedCardLayout::compute(feedCardContent(QStringLiteral("标题"), {}), PostMediaGridView {}, 1600);
    EXPECT_EQ(wide.card.width(), PostFeedCardStyle::standard().maxContentWidth);
    // What the row has over maxContentWidth is split between both sides.
    EXPECT_EQ(wide.card.left(), (1600 - wide.card.width()) / 2);
    // Three equally wide actions with share, two without.
    EXPECT_EQ(wide.like.width(), wide.comment.width());
    EXPECT_EQ(wide.comment.right() + 1, wide.share.left());
    PostFeedCardContent noShare = feedCardContent(QStringLiteral("标题"), {});
    noShare.showShare = false;
    const PostFeedCardLayout two = PostFeedCardLayout::compute(noShare, PostMediaGridView {}, 1600);
    EXPECT_TRUE(two.share.isEmpty());
    EXPECT_EQ(two.comment.right(), two.actions.right());
}

class PostFeedCardListTest : public ::testing::Test {
protected:
    std::shared_ptr<GatedLikeFeedRepository> feed = std::make_shared<GatedLikeFeedRepository>();
    std::shared_ptr<FakePostMediaRepository> media = std::make_shared<FakePostMediaRepository>();
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;
    ScriptedImageLoader images;
    // Declared after the container, the clock and the image loader: members are destroyed in
    // reverse order, so the window and the children it owns go while these are still alive.
    QWidget window;
    PostListActions *actions = nullptr;
    PostFeedCardList *cards = nullptr;
    NuvoPagedList<FeedPost> *list = nullptr;
    QList<qint64> opened;
    QList<qint64> authors;
    QList<qint64> comments;

    void SetUp() override
    {
        ShareCapabilities share;
        share.copyLink = true;
        // The overrides put the fakes in place of the real sources. The casts give each provider
        // the base type it holds, and the media clock becomes the one the tests move.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(feedCardIdentitySource); }),
            shareCapabilitiesProvider.overrideWithValue(share),
            feedRepositoryProvider.overrideWithValue(std::static_pointer_cast<FeedRepository>(feed)),
            postMediaRepositoryProvider.overrideWithValue(std::static_pointer_cast<PostMediaRepository>(media)),
            postMediaClockProvider.overrideWithValue(static_cast<Clock *>(&clock)) });
        const QColor colours[] = { QColor(0x2c, 0x8f, 0xa3), QColor(0xd9, 0x77, 0x06), QColor(0x4a, 0x7c, 0x59) };
        // 36 pictures, nine for each of four posts, each under a t and a p address. lighter(100 +
        // 8 * i) sets the tiles of one post apart: 100 leaves the colour as it is, i = 8 gives
        // 164.
        for (int post = 1; post <= 4; ++post) {
            for (int i = 0; i < 9; ++i) {
                const QString id = QStringLiteral("a%1-%2").arg(post).arg(i);
                QImage picture(QSize(400, 300), QImage::Format_ARGB32);
                picture.fill(colours[(post + i) % 3].lighter(100 + 8 * i));
                images.images.insert(QStringLiteral("https://cdn.example/t/%1.png").arg(id), picture);
                images.images.insert(QStringLiteral("https://cdn.example/p/%1.png").arg(id),
                    post == 2 ? picture.scaled(300, 400) : picture);
            }
        }
        // Answers with 3, 1, 0 and 4 assets for posts 1 to 4, the same numbers the loader below
        // puts into assetCount.
        media->onFetch = [](const QList<qint64> &ids) {
            QList<PostMediaSet> sets;
            for (const qint64 id : ids)
                sets.append(FakePostMediaRepository::setFor(id, id == 1 ? 3 : id == 2 ? 1 : id == 3 ? 0 : 4));
            return sets;
        };

        PostListActionsHost host;
        host.showComments = [this](qint64 postId) -> QCoro::Task<void> {
            comments.append(postId);
            co_return;
        };
        actions = new PostListActions(*container, std::move(host), &window);
        cards = new PostFeedCardList(PostMediaSource(*container), actions, &window);
        cards->setImageLoader(&images);

        NuvoPagedListOptions<FeedPost> options;
        // The cursor is ignored: each request would get these same four posts, which between them
        // have a title or not, a body or not, and 3, 1, 0 or 4 images.
        options.loader = [](std::optional<QString>) -> QCoro::Task<CursorPage<FeedPost>> {
            CursorPage<FeedPost> page;
            page.items = { feedCardPost(1, QStringLiteral("周末的海边"),
                               QStringLiteral("沿着海岸线走了一整天，风很大，云很低，拍到了几张喜欢的照片。"), 3),
                feedCardPost(2, {}, QStringLiteral("只有正文的一条帖子，没有标题。"), 1),
                feedCardPost(3, QStringLiteral("没有图片的帖子"), {}, 0),
                feedCardPost(4, QStringLiteral("四张图"), QStringLiteral("两列两行"), 4) };
            page.items[0].community = FeedCommunity {};
            page.items[0].community->name = QStringLiteral("摄影社区");
            co_return page;
        };
        options.keyOf = [](const FeedPost &post) { return QString::number(post.id); };
        options.itemDelegate = cards->delegate();
        options.itemData = [](const FeedPost &post, int role) {
            if (role != PostFeedCardDelegate::ContentRole)
                return QVariant();
            PostFeedCardContent content = PostFeedCardContent::fromPost(post, QStringLiteral("2 小时前"));
            content.verified = post.id == 1;
            content.media.adaptiveSingleImage = true;
            return QVariant::fromValue(content);
        };
        list = new NuvoPagedList<FeedPost>(std::move(options), &window);
        // The delegate went to the list through its options; attach comes after, as it needs the
        // view that the list has created.
        cards->attach(list->listView());
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(list);
        QObject::connect(cards, &PostFeedCardList::postActivated, &window, [this](const FeedPost &post) { opened.append(post.id); });
        QObject::connect(cards, &PostFeedCardList::authorActivated, &window, [this](const FeedPost &post) { authors.append(post.id); });
        window.resize(feedCardShotWidth(), 900);
        window.show();
        // The loader is a coroutine, so the rows are waited for by running the event loop; the
        // tests index into all four.
        runUntil([&] { return list->store().count() == 4; });
        drainEvents();
    }

    void TearDown() override
    {
        // Closing and settling here lets queued work finish while the members it may use still
        // exist.
        window.close();
        testsupport::runUntilSettled();
    }

    QModelIndex rowOf(qsizetype item) const { return list->model()->index(list->model()->rowOfItem(item), 0); }

    // Takes the region as a member pointer, so one helper finds any rect of the layout. It scrolls
    // the item into view first, since visualRect depends on the scroll position, and that may make
    // an earlier point stale.
    QPoint centreOf(qsizetype item, QRect PostFeedCardLayout::*region) const
    {
        const QModelIndex index = rowOf(item);
        list->listView()->scrollTo(index);
        testsupport::runUntilSettled();
        const QRect row = list->listView()->visualRect(index);
        const PostFeedCardLayout l = cards->delegate()->layoutFor(index, row.width()).value();
        // The layout counts from the row's own top left, the click from the viewport's; the shift
        // turns one into the other. With a row at (0, 300), a rect centred on (50, 20) is clicked
        // at (50, 320).
        return ((l.*region).translated(row.topLeft())).center();
    }

    void click(const QPoint &point) { QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {}, point); }

    void letImagesArrive()
    {
        // Nothing timed by the fake clock fires by itself. Settling after the first 16 ms lets
        // what it set off finish before the next 50 ms pass.
        clock.advance(16ms);
        testsupport::runUntilSettled();
        clock.advance(50ms);
        testsupport::runUntilSettled();
    }
};

TEST_F(PostFeedCardListTest, ClicksReachTheirControlsAndALikeShowsARingUntilTheServerAnswers)
{
    click(centreOf(0, &PostFeedCardLayout::title));
    click(centreOf(1, &PostFeedCardLayout::avatarTap));
    click(centreOf(2, &PostFeedCardLayout::comment));
    // Items count from 0 and ids from 1, so items 0, 1 and 2 are posts 1, 2 and 3. Each list has a
    // single id, so no click reached a second control as well.
    EXPECT_EQ(opened, QList<qint64> { 1 });
    EXPECT_EQ(authors, QList<qint64> { 2 });
    EXPECT_EQ(comments, QList<qint64> { 3 });

    const QPoint like = centreOf(0, &PostFeedCardLayout::like);
    click(like);
    // The second click falls while the first like is unanswered and must not send another:
    // likes.size() stays 1.
    click(like);
    drainEvents();
    ASSERT_EQ(feed->likes.size(), 1);
    EXPECT_TRUE(actions->isLikePending(1));
    // While the answer is pending the label keeps the verb and count it had.
    EXPECT_EQ(cards->delegate()->actionLabel(feedCardPost(1, {}, {}, 0), PostFeedCardDelegate::Hit::like),
        QStringLiteral("点赞 1.2万"));
    // Lets the held request go. 12345 and 12346 both show as 1.2万, so the label differs in its
    // verb only.
    feed->likes[0].answer.complete(feedCardPost(1, {}, {}, 0).copyWith({ .likeCount = 12346, .isLiked = true }));
    runUntil([&] { return !actions->isLikePending(1); });
    // The post passed in is still the unliked one, so the new verb must come from the state the
    // answer left behind.
    EXPECT_EQ(cards->delegate()->actionLabel(feedCardPost(1, {}, {}, 0), PostFeedCardDelegate::Hit::like),
        QStringLiteral("取消点赞 1.2万"));
    EXPECT_TRUE(opened == QList<qint64> { 1 });
}

TEST_F(PostFeedCardListTest, OnlyShownCardsAskForTheirImagesAndTheRowsFollowTheAnswer)
{
    // 420 px is too low for all four cards, so the last stays out of view and must not be asked
    // for. Posts 2 and 3 are left unchecked, as how many fit depends on fonts and width.
    window.resize(feedCardShotWidth(), 420);
    drainEvents();
    letImagesArrive();
    ASSERT_FALSE(media->calls.isEmpty());
    QSet<qint64> asked;
    for (const auto &call : media->calls)
        for (const qint64 id : call.postIds)
            asked.insert(id);
    EXPECT_TRUE(asked.contains(1));
    EXPECT_FALSE(asked.contains(4));
    PostMediaGridController *first = cards->media()->existing(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state().tileCount(), 3);
    EXPECT_EQ(first->state().columns, 3);
    EXPECT_EQ(first->heldPost(), std::optional<qint64>(1));

    list->listView()->scrollTo(rowOf(3));
    letImagesArrive();
    // The controller of post 1 stays in the pool but lets its post go once the card has left the
    // view.
    EXPECT_FALSE(cards->media()->existing(1)->heldPost().has_value());
    ASSERT_NE(cards->media()->existing(4), nullptr);
    EXPECT_EQ(cards->media()->existing(4)->state().columns, 2);
}

TEST_F(PostFeedCardListTest, AFixedPageOfCardsIsDrawnForALook)
{
    letImagesArrive();
    // The picture is optional; without the folder the test only checks that the rows have a
    // height.
    if (const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR"); !folder.isEmpty()) {
        testsupport::runUntilSettled();
        const QString suffix = feedCardShotWidth() == 390 ? QString() : QStringLiteral("-wide");
        window.grab().save(folder + QStringLiteral("/feed-cards") + suffix + QStringLiteral(".png"));
    }
    EXPECT_GT(list->listView()->contentHeight(), 0);
}

} // namespace
