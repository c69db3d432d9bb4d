// The content flows in the real app against the local platform's sample world: the home tab with its categories,
// the hall of fame and an activity; a post read, liked, bookmarked and commented on; a post published with
// pictures; the discover tab's tabs, a creator followed from the page and a friend request sent from one.
#include "e2e/platform/flow_journey.h"

#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/creator/creator_profile_header.h"
#include "components/discover/discover_post_list_model.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/home/home_activity_banner.h"
#include "components/home/industry_tabs.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/post/post_follow_button.h"
#include "components/post/post_media_grid.h"
#include "components/post/publish_image_grid.h"
#include "pages/creator/creator_detail_page.h"
#include "pages/discover/discover_page.h"
#include "pages/discover/discover_tab_body.h"
#include "pages/hall/hall_of_fame_page.h"
#include "pages/home/activity_detail_page.h"
#include "pages/home/home_page.h"
#include "pages/post/post_detail_body.h"
#include "pages/post/post_detail_page.h"
#include "pages/post/publish_post_page.h"
#include "viewmodels/creator/creator_detail_page_state.h"
#include "viewmodels/creator/creator_detail_view_model.h"
#include "viewmodels/hall/hall_of_fame_view_model.h"
#include "viewmodels/home/activity_detail_view_model.h"
#include "viewmodels/home/home_page_state.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"
#include "viewmodels/post/publish_post_page_state.h"

#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace e2e {
namespace {

// A click on the painted card of the row.
void clickRow(QListView *list, int row, double heightShare = 0.5)
{
    const QRect card = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(card.center().x(), card.top() + int(card.height() * heightShare)));
}

class ContentPlatformJourneyTest : public FlowJourneyTest {
protected:
    // The home tab once it shows the server's content with its posts.
    HomePage *loadedHome() const
    {
        HomePage *home = shown<HomePage>(window.get());
        return home && showsHome() && home->pageState()->state().hasContent() && !home->pageState()->state().locked
                && home->postList()->model()->rowCount() > 0
            ? home
            : nullptr;
    }

    PostDetailPage *loadedPost() const
    {
        auto *page = currentPage<PostDetailPage>();
        return page && page->state()->state().status == PostDetailSnapshot::Status::loaded
                && !page->state()->comments()->state().loadingComments
            ? page
            : nullptr;
    }

    [[nodiscard]] const FeedPost &postOf(PostDetailPage *page) const { return *page->state()->state().post; }
};

// Home shows the sample world's banners, categories, featured creators and new creators' posts; a category chip
// shows that category; "查看全部" opens the hall of fame; the featured row of "推荐" opens its activity.
TEST_F(ContentPlatformJourneyTest, HomeShowsItsCategoriesTheHallOfFameAndAnActivity)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return loadedHome() != nullptr; });
    HomePage *home = loadedHome();
    EXPECT_GT(home->tabs()->labels().size(), 2);
    EXPECT_EQ(home->tabs()->labels().first(), QStringLiteral("推荐"));
    EXPECT_GT(home->creatorList()->model()->rowCount(), 0);
    EXPECT_FALSE(home->banner()->banners().isEmpty());

    const QString category = home->tabs()->labels().at(1);
    click(home->tabs()->chips().at(1));
    waitFor([&] {
        const HomePageView &view = home->pageState()->state();
        return view.selectedCategory == 1 && !view.locked && !view.status.isRefreshing;
    });
    EXPECT_EQ(home->tabs()->selectedIndex(), 1) << category.toStdString();

    click(shownButton(home, QStringLiteral("查看全部")));
    waitFor([&] {
        auto *hall = currentPage<HallOfFamePage>();
        if (!hall || !hall->viewModel()->state().hasValue())
            return false;
        const HallOfFameState &shown = hall->viewModel()->state().value();
        // The page draws the ranking of its route's category, which may load after the state of another.
        return shown.hasLoaded && !shown.items.isEmpty() && hall->listView()->model()->rowCount() > 0;
    });
    EXPECT_GT(currentPage<HallOfFamePage>()->listView()->model()->rowCount(), 0);
    goBack();
    waitFor([&] { return showsHome() && home->isVisible(); });

    click(home->tabs()->chips().at(0));
    waitFor([&] {
        return loadedHome() && home->pageState()->state().selectedCategory == 0 && !home->operationRows().isEmpty()
            && home->operationRows().first()->isVisible();
    });
    click(home->operationRows().first());
    waitFor([&] {
        auto *activity = currentPage<ActivityDetailPage>();
        return activity && activity->viewModel()->state().phase == ActivityDetailState::Phase::Loaded;
    });
    EXPECT_FALSE(currentPage<ActivityDetailPage>()->viewModel()->state().detail->title.isEmpty());
    goBack();
    waitFor([&] { return loadedHome() != nullptr; });
}

// A post of the home feed opens with its comments; a like, a bookmark and a comment written on it are kept by the
// server: the post opened again shows them.
TEST_F(ContentPlatformJourneyTest, APostIsLikedBookmarkedAndCommentedAndOpensAgainAsLeft)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return loadedHome() != nullptr; });
    clickRow(loadedHome()->postList(), 0);
    waitFor([&] { return loadedPost() != nullptr; });
    PostDetailPage *page = loadedPost();
    const qint64 postId = postOf(page).id;
    const bool liked = postOf(page).isLiked;
    const qint64 likes = postOf(page).likeCount;
    const int comments = page->commentList()->commentModel()->rowCount();

    click(page->body()->likeButton());
    waitFor([&] { return postOf(page).isLiked != liked && !page->state()->state().postActionBusy; });
    EXPECT_EQ(postOf(page).likeCount, likes + (liked ? -1 : 1));
    const bool bookmarked = postOf(page).isBookmarked;
    click(page->body()->bookmarkButton());
    waitFor([&] { return postOf(page).isBookmarked != bookmarked && !page->state()->state().postActionBusy; });

    const QString text = QStringLiteral("看完也想去走一走 %1").arg(postId);
    commitWithInputMethod(page->composer()->field(), text);
    click(page->composer()->sendButton());
    waitFor([&] {
        return page->commentList()->commentModel()->rowCount() == comments + 1 && page->composer()->text().isEmpty();
    });

    goBack();
    waitFor([&] { return loadedHome() != nullptr; });
    router()->go(QStringLiteral("/posts/%1").arg(postId));
    waitFor([&] { return loadedPost() != nullptr && postOf(loadedPost()).id == postId; });
    page = loadedPost();
    EXPECT_EQ(postOf(page).isLiked, !liked);
    EXPECT_EQ(postOf(page).isBookmarked, !bookmarked);
    bool found = false;
    const PostCommentListModel *model = page->commentList()->commentModel();
    for (int row = 0; row < model->rowCount(); ++row)
        found = found || model->rowAt(row).comment.content == text;
    EXPECT_TRUE(found) << "the comment written before is on the server";
}

// A post written with two picture files is published; its page shows both pictures, and the square feed of the
// discover tab, loaded afresh on the way back, shows it.
TEST_F(ContentPlatformJourneyTest, APostWithPicturesIsPublishedAndShowsInTheSquareFeed)
{
    const QStringList pictures { writePicture(QStringLiteral("lake.png"), QColor(0x2f, 0x6f, 0x8f)),
        writePicture(QStringLiteral("hill.jpg"), QColor(0x4f, 0x8f, 0x3f)) };
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openPrimaryTab(QStringLiteral("社区"));
    waitFor([&] { return shown<DiscoverPage>(window.get()) && shown<DiscoverPage>(window.get())->publishButton()->isVisible(); });
    DiscoverPage *discover = shown<DiscoverPage>(window.get());
    click(discover->publishButton());
    waitFor([&] {
        auto *editor = shown<PublishPostPage>(window.get());
        return editor && !editor->state().state().restoring && editor->editor()->isEnabled() && !editor->editor()->isReadOnly();
    });
    PublishPostPage *editor = shown<PublishPostPage>(window.get());
    const QString text = QStringLiteral("湖边的傍晚，风很轻");
    commitWithInputMethod(editor->editor(), text);
    click(editor->imageGrid()->addTile());
    chooseFiles(pictures);
    waitFor([&] {
        const auto &images = editor->state().state().images;
        return images.size() == 2 && std::all_of(images.cbegin(), images.cend(), [](const PublishPickedImage &image) { return image.status == PublishPickedImage::Status::Uploaded; });
    });
    waitFor([&] { return editor->publishAction()->isEnabled(); });
    click(editor->publishAction());

    waitFor([&] { return loadedPost() != nullptr; });
    PostDetailPage *page = loadedPost();
    EXPECT_EQ(postOf(page).content, text);
    EXPECT_EQ(postOf(page).assets.size(), 2);
    EXPECT_TRUE(page->body()->mediaGrid()->isVisible());
    const qint64 postId = postOf(page).id;

    goBack();
    waitFor([&] { return shown<DiscoverPage>(window.get()) == discover; });
    waitFor([&] {
        const DiscoverPostListModel *posts = discover->body(0)->postModel();
        for (int row = 0; row < posts->rowCount(); ++row) {
            if (posts->postAt(row) && posts->postAt(row)->id == postId)
                return true;
        }
        return false;
    });
}

// Each tab of the discover tab loads from the server; a creator opened from home's featured creators is followed
// from the page, and the server keeps the follow; a friend request sent from a creator's page stays sent.
TEST_F(ContentPlatformJourneyTest, TheDiscoverTabsLoadAndACreatorIsFollowedFromThePage)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openPrimaryTab(QStringLiteral("社区"));
    waitFor([&] { return shown<DiscoverPage>(window.get()) != nullptr; });
    DiscoverPage *discover = shown<DiscoverPage>(window.get());
    waitFor([&] { return discover->body(0)->postModel()->rowCount() > 0; });
    for (int tab = 1; tab < discover->tabStrip()->labels().size(); ++tab) {
        SCOPED_TRACE(tab);
        click(discover->tabStrip()->tab(tab));
        waitFor([&] {
            DiscoverTabBody *body = discover->body(tab);
            using Body = DiscoverTabPresentation::Body;
            return discover->pageView()->currentPage() == tab
                && (body->presentation().body == Body::Posts || body->presentation().body == Body::Communities);
        });
    }

    openPrimaryTab(QStringLiteral("首页"));
    waitFor([&] { return loadedHome() != nullptr; });
    clickRow(loadedHome()->creatorList(), 0, 0.3);
    waitFor([&] {
        auto *creator = currentPage<CreatorDetailPage>();
        return creator && creator->header()->isVisible() && creator->header()->followButton()->isVisible();
    });
    CreatorDetailPage *creator = currentPage<CreatorDetailPage>();
    PostFollowButton *follow = creator->header()->followButton();
    const bool following = follow->isFollowing();
    click(follow);
    waitFor([&] { return follow->isFollowing() != following && !follow->isBusy(); });
    waitFor([&] { return !creator->state()->viewModel()->state().value().followSubmitting; });
    const qint64 creatorId = creator->state()->args().creatorId;

    goBack();
    waitFor([&] { return loadedHome() != nullptr; });
    router()->go(QStringLiteral("/creators/%1").arg(creatorId));
    waitFor([&] {
        auto *again = currentPage<CreatorDetailPage>();
        return again && again != creator && again->header()->isVisible()
            && again->header()->followButton()->isFollowing() != following;
    });

    // 音乐人阿杰 (10012) is neither a friend nor asked yet: "添加好友" on his page sends the request, and his page
    // opened again still says it was sent.
    const auto friendBarSays = [&](const QString &label) {
        auto *page = currentPage<CreatorDetailPage>();
        return page && page->friendBar() && page->friendBar()->isVisible() && page->friendBar()->bar()->text() == label;
    };
    router()->go(QStringLiteral("/creators/10012"));
    waitFor([&] { return friendBarSays(QStringLiteral("添加好友")) && currentPage<CreatorDetailPage>()->friendBar()->bar()->isEnabled(); });
    CreatorDetailPage *singer = currentPage<CreatorDetailPage>();
    click(singer->friendBar()->bar());
    waitFor([&] { return friendBarSays(QStringLiteral("已申请")); });
    goBack();
    router()->go(QStringLiteral("/creators/10012"));
    waitFor([&] { return currentPage<CreatorDetailPage>() != singer && friendBarSays(QStringLiteral("已申请")); });
}

// Each tab of the tab bar opens its branch's page over the sample world; MAROVANE_SHOTS_DIR names a folder for a
// picture of each at the default size and 1440 wide.
TEST_F(ContentPlatformJourneyTest, EachPrimaryTabOpensItsPage)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return loadedHome() != nullptr; });
    const QSize standard = window->size();
    const struct {
        const char *label;
        const char *location;
    } tabs[] = { { "首页", "/home" }, { "社区", "/discover" }, { "社群", "/groups" }, { "消息", "/messages" },
        { "我的", "/mine" } };
    for (const auto &tab : tabs) {
        SCOPED_TRACE(tab.location);
        openPrimaryTab(QString::fromUtf8(tab.label));
        MainShell *shell = shown<MainShell>(window.get());
        waitFor([&] { return shell->location() == QLatin1String(tab.location) && router()->currentPage()->isVisible(); });
        screenshot(QString::fromLatin1(tab.location).mid(1),
            { .arrange = [&] { waitFor([&] { return shell->width() == window->width(); }); },
                .sizes = { standard, QSize(1440, standard.height()) } });
    }
}

} // namespace
} // namespace e2e
