/*
 * Runs the whole creator page as a widget against a fake server and checks what its header, three
 * tabs and bottom bar show and where they lie. Each test installs the detail answer, builds the
 * page around a holder from the fixture, shows it and waits for the loads to arrive before
 * looking. The post lists page by cursor, so the models' rows tell how far loading has come.
 * Layout tests read real geometry, which is meaningful only after the page has been shown and laid
 * out.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/creator/creator_detail_list_model.h"
#include "components/creator/creator_pill_button.h"
#include "components/creator/creator_profile_header.h"
#include "components/friends/chat_profile_friend_button.h"
#include "components/post/post_follow_button.h"
#include "pages/creator/creator_detail_page.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_detail_view_model.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Post 7 is pinned here and also comes first in the creator's post list, which lets a test see
// that it is shown once. There is no user id, so friend actions depend on the id passed by the
// opener, and no joined flag, so the header offers to join.
Json creatorPageFullDetail()
{
    return Json { { "id", 9 }, { "comment_presentation", "v2" }, { "display_name", "阿岚" }, { "intro", "记录城市里的小事" }, { "follower_count", 12345 },
        { "post_count", 1000 }, { "like_count", 999 }, { "started_at", "2024-03-05T10:00:00+08:00" },
        { "main_interests", Json::array({ Json { { "name", "摄影" } }, Json { { "name", "旅行" } } }) },
        { "contacts", Json { { "weibo", "https://weibo.com/alan" } } },
        { "entry_community", Json { { "id", 40 }, { "name", "城市漫步" } } },
        { "communities", Json::array({ Json { { "id", 40 }, { "name", "城市漫步" }, { "member_count", 128 }, { "post_count", 56 } } }) },
        { "pinned_works", Json::array({ Json { { "post_id", 7 }, { "title", "置顶的第一篇" }, { "view_count", 12345 }, { "like_count", 1000 } } }) } };
}

// Returns the first visible widget whose text matches exactly, or null. Hidden widgets are found
// by the search too and have to be skipped, so polling this waits for a text to be really on
// screen.
template<typename W> W *creatorShown(QWidget *root, const QString &text)
{
    for (W *widget : root->findChildren<W *>()) {
        if (widget->isVisible() && widget->text() == text)
            return widget;
    }
    return nullptr;
}

class CreatorDetailPageTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    ProviderContainer container { { networkClientProvider.overrideWithValue(f.client()) } };

    void SetUp() override
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .userId = QStringLiteral("42") });
        // The cursor's presence alone decides the answer: the first page announces "p2" as its
        // next cursor, and the second announces none, which ends the list.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9/posts"), [](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("cursor")))
                return FakeResponse::envelope(
                    postListPage(Json::array({ Json { { "id", 12 }, { "content", "第二页的动态" } } })));
            return FakeResponse::envelope(
                postListPage(Json::array({ Json { { "id", 7 }, { "title", "置顶的第一篇" } },
                                 Json { { "id", 11 }, { "content", "今天去了一趟老城区，拍了很多照片。" },
                                     { "like_count", 3 }, { "comment_count", 2 } } }),
                    "p2"));
        });
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/40/posts"),
            FakeResponse::envelope(postListPage(Json::array({ Json { { "id", 21 }, { "content", "社区里的第一条动态" },
                { "author", Json { { "id", 5 }, { "display_name", "小鹿" } } } } }))));
    }

    // The page's holder, as its route builds it.
    std::unique_ptr<CreatorDetailPageState> holder(CreatorDetailPageArgs args)
    {
        return std::make_unique<CreatorDetailPageState>(container, args);
    }

    // Saved when a folder is named, to look at the page by eye.
    static void saveShot(QWidget &page, const char *name)
    {
        const QString folder = qEnvironmentVariable("MAROVANE_SHOT_DIR");
        if (!folder.isEmpty())
            page.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    }
};

TEST_F(CreatorDetailPageTest, ShowsTheHeaderTabsAndPagesOnAtTheEndOfTheList)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorPageFullDetail()));
    CreatorDetailPage page(container, holder({ 9, std::nullopt }));
    page.resize(1000, 900);
    page.show();
    runUntil([&] { return page.currentBody() != nullptr && page.header()->isVisible(); });
    // The posts arrive by a request of their own, so a visible header does not yet mean there are
    // rows.
    runUntil([&] { return page.postsModel() && page.postsModel()->rowCount() > 0; });

    EXPECT_EQ(page.header()->findChild<QLabel *>(QStringLiteral("creator-profile-name"))->text(), QStringLiteral("阿岚"));
    // 12345 followers are shown in units of ten thousand with one decimal: 12345 / 10000 = 1.2345,
    // hence 1.2.
    EXPECT_TRUE(page.header()->findChild<QLabel *>(QStringLiteral("creator-profile-stats"))->text().contains(QStringLiteral("1.2万")));
    EXPECT_EQ(page.header()->communityButton()->text(), QStringLiteral("加入社区"));
    EXPECT_TRUE(page.header()->followButton()->isVisible());
    EXPECT_FALSE(page.header()->editButton()->isVisible());
    EXPECT_EQ(page.header()->relationshipMenu(), nullptr) << "not opened from a chat profile";
    EXPECT_EQ(page.friendBar(), nullptr);

    CreatorDetailListModel *posts = page.postsModel();
    // The server sends posts 7 and 11, but 7 is already there as the pinned work, so the rows are
    // 7, 11 and the button, not four.
    ASSERT_EQ(posts->rowCount(), 3) << "the pinned work, post 11 and the load-more button";
    EXPECT_EQ(posts->rowAt(0).kind, CreatorDetailRow::Kind::pinnedWork);
    EXPECT_EQ(posts->rowAt(1).post.id, 11);
    saveShot(page, "creator-default.png");

    // The list is shorter than its view: it is near its end at once and pages on by itself.
    runUntil([&] { return posts->rowCount() == 4 && posts->rowAt(3).kind == CreatorDetailRow::Kind::end; });
    // Post 12 takes the place of the button at row 2 and the end row follows it, which makes the
    // four rows waited for above.
    EXPECT_EQ(posts->rowAt(2).post.id, 12);

    page.tabs()->controller()->jumpToPage(1);
    runUntil([&] { return page.communityModel() && page.communityModel()->rowCount() > 0; });
    EXPECT_EQ(page.communityModel()->rowAt(0).kind, CreatorDetailRow::Kind::communityGuide);
    // The author's name has a row of its own after the guide, so row 1 is the first line of the
    // first post.
    EXPECT_EQ(page.communityModel()->rowAt(1).text, QStringLiteral("小鹿"));

    page.tabs()->controller()->jumpToPage(2);
    runUntil([&] { return creatorShown<QAbstractButton>(&page, QStringLiteral("发送私信")) != nullptr; });
    // The lookup is repeated safely here because the wait above ended only once the button was
    // visible.
    EXPECT_FALSE(creatorShown<QAbstractButton>(&page, QStringLiteral("发送私信"))->isEnabled()) << "no direct chat offered";
    EXPECT_TRUE(creatorShown<QLabel>(&page, QStringLiteral("2024.03")));
    // Nothing is checked at this width; the resize only serves the saved picture.
    page.resize(1440, 900);
    saveShot(page, "creator-about-1440.png");
}

TEST_F(CreatorDetailPageTest, FromAChatProfileTheHeaderCarriesTheRelationshipMenuAndTheAddFriendBarSitsBelow)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorPageFullDetail()));
    // 88 is the opener's user id for the chat partner; passing it is what brings the menu and the
    // bar, both absent when it is empty.
    CreatorDetailPage page(container, holder({ 9, 88 }));
    page.resize(1000, 900);
    page.show();
    runUntil([&] { return page.header()->isVisible() && page.header()->relationshipMenu() != nullptr; });

    QWidget *menu = page.header()->relationshipMenu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("user_relationship_menu"));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(page.header()->moreButton()->isVisible()) << "the menu takes the more button's place";
    // A hidden widget keeps its last geometry, so the more button can still mark the edge the menu
    // has to meet.
    EXPECT_EQ(menu->geometry().right(), page.header()->moreButton()->geometry().right());
    ASSERT_NE(page.friendBar(), nullptr);
    // The bar sits under the tabs once the layout has run.
    runUntil([&] { return page.friendBar()->geometry().top() > page.tabs()->geometry().top(); });
    saveShot(page, "creator-friend-actions.png");
}

// On a second visit the view model already knows the creator, so the page places the bar while it is still being
// built: it belongs under the tabs all the same, as the page's bottom bar.
TEST_F(CreatorDetailPageTest, TheAddFriendBarIsTheBottomBarOnEveryVisit)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorPageFullDetail()));
    for (const int visit : { 1, 2 }) {
        SCOPED_TRACE(visit);
        // Page and holder are rebuilt on each round while the container belongs to the fixture, so
        // the second round finds the creator already loaded. The check below runs before any
        // events are processed.
        CreatorDetailPage page(container, holder({ 9, 88 }));
        if (visit == 2)
            EXPECT_TRUE(page.state()->snapshot().shown.has_value()) << "the creator is known at once";
        page.resize(440, 800);
        page.show();
        runUntil([&] { return page.friendBar() && page.friendBar()->isVisible() && page.tabs()->height() > 0; });
        // The three rectangles are mapped to the page because a widget's own geometry is relative
        // to its parent and could not be compared across different parents.
        const QRect tabs(page.tabs()->mapTo(&page, QPoint()), page.tabs()->size());
        const QRect bar(page.friendBar()->mapTo(&page, QPoint()), page.friendBar()->size());
        const QRect header(page.header()->mapTo(&page, QPoint()), page.header()->size());
        // QRect's bottom is the last row inside the rectangle, so a header of height 300 at the
        // top ends at 299 and its neighbour starts at 300. By the same count a page 800 high ends
        // at 799.
        EXPECT_EQ(tabs.top(), header.bottom() + 1) << "the tabs follow the header";
        EXPECT_EQ(bar.top(), tabs.bottom() + 1) << "the bar follows the tabs";
        EXPECT_EQ(bar.bottom(), page.height() - 1) << "and ends the page";
        // An empty bar would meet both edge checks above, so its height is checked separately.
        EXPECT_GT(bar.height(), 0);
    }
}

// Scrolled to its end, the community tab's last row stays clear of the floating publish button, at every width.
TEST_F(CreatorDetailPageTest, TheCommunityListEndsAboveThePublishButton)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorPageFullDetail()));
    // A long first page with more announced; the next page fails, so the button row stays at the end.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/40/posts"), [](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("cursor")))
            return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } });
        Json items = Json::array();
        // Twelve posts, 100 to 111, are meant to overfill the 700 high page; the scroll range is
        // asserted later so that the test cannot pass on a list that fits.
        for (int id = 100; id < 112; ++id)
            items.push_back(Json { { "id", id }, { "content", "社区里的一条动态" }, { "author", Json { { "id", 5 }, { "display_name", "小鹿" } } } });
        return FakeResponse::envelope(postListPage(std::move(items), "p2"));
    });
    CreatorDetailPage page(container, holder({ 9, std::nullopt }));
    page.resize(440, 700);
    page.show();
    runUntil([&] { return page.header()->isVisible(); });
    page.tabs()->controller()->jumpToPage(1);
    // Waits for the load-more row in particular, since it is the last row whose position is
    // measured.
    runUntil([&] {
        return page.communityModel() && page.communityModel()->rowCount() > 0
            && page.communityModel()->rowAt(page.communityModel()->rowCount() - 1).kind == CreatorDetailRow::Kind::loadMore;
    });
    // The view's object name is made of the creator's id and the tab's index, so both must agree
    // with the page opened and the tab jumped to.
    auto *list = page.findChild<QAbstractItemView *>(QStringLiteral("creator-9-tab-1"));
    ASSERT_TRUE(list);
    auto *publish = list->findChild<QToolButton *>(QStringLiteral("creator-community-publish"));
    ASSERT_TRUE(publish);
    // The widths go from the starting one to wide and then narrow, so the rows are laid out anew
    // in both directions and a stale scroll range would show.
    for (const int width : { 440, 1440, 300 }) {
        SCOPED_TRACE(width);
        page.resize(width, 700);
        runUntil([&] { return list->width() == width && publish->isVisible(); });
        // Queued layout work runs before the scroll maximum is read; otherwise the list might be
        // scrolled to the end of its previous layout.
        drainEvents();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0) << "the rows are taller than the view";
        const QModelIndex last = page.communityModel()->index(page.communityModel()->rowCount() - 1);
        // Given in viewport coordinates, so a row scrolled out of view would lie below the
        // viewport's height.
        const QRect row = list->visualRect(last);
        // The button floats over the list, beside its viewport rather than inside it.
        const QRect button(list->viewport()->mapFrom(list, publish->pos()), publish->size());
        EXPECT_LE(row.bottom(), list->viewport()->height() - 1) << "the last row is shown whole";
        EXPECT_LT(row.bottom(), button.top()) << "and ends above the publish button";
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid throughout the call.
        saveShot(page, QStringLiteral("creator-community-end-%1.png").arg(width).toLatin1().constData());
    }
}

TEST_F(CreatorDetailPageTest, AFailedFirstLoadShowsTheErrorViewAndItsButtonLoadsAgain)
{
    int reads = 0;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), [&](const RecordedRequest &) {
        // Only the first request fails; the button's click has to cause the second one.
        return ++reads == 1 ? FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } })
                            : FakeResponse::envelope(creatorPageFullDetail());
    });
    CreatorDetailPage page(container, holder({ 9, std::nullopt }));
    page.resize(1000, 900);
    page.show();
    runUntil([&] { return creatorShown<QAbstractButton>(&page, QStringLiteral("重新加载")) != nullptr; });
    EXPECT_TRUE(creatorShown<QLabel>(&page, QStringLiteral("创作者主页暂时加载失败")));
    creatorShown<QAbstractButton>(&page, QStringLiteral("重新加载"))->click();
    runUntil([&] { return page.header()->isVisible(); });
    // Exactly two reads: one failed load and one from the button, with no retry in between on the
    // page's own account.
    EXPECT_EQ(reads, 2);
}

TEST_F(CreatorDetailPageTest, APreviewDraftShowsTheUnsavedHomepage)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(creatorPageFullDetail()));
    CreatorDetailPage page(container, holder({ 9, std::nullopt }));
    QImage picked(4, 4, QImage::Format_RGB32);
    picked.fill(Qt::blue);
    QByteArray bytes;
    // Writes straight into the byte array, which therefore holds the complete PNG once the save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picked.save(&buffer, "PNG");
    CreatorHomepagePreviewDraft draft;
    // The draft carries both the image bytes and an address: the header has to draw the bytes
    // while its content still reports the address.
    draft.coverBytes = bytes;
    draft.coverUrl = QStringLiteral("https://cdn.example/new-cover.webp");
    // Set before the page is shown and before any answer is processed, so the draft has to survive
    // the arrival of the real detail.
    page.setPreviewDraft(draft);
    page.resize(1000, 900);
    page.show();
    runUntil([&] { return page.header()->isVisible() && page.currentBody() && page.state()->snapshot().shown; });

    EXPECT_EQ(page.header()->cover(), CreatorProfileHeader::Cover::bytes);
    EXPECT_FALSE(page.header()->communityButton()->isVisible()) << "the draft has no entry community";
    EXPECT_EQ(page.header()->content().coverUrl, QStringLiteral("https://cdn.example/new-cover.webp"));
    // The draft is laid over the snapshot only: the header shows no community, while the view
    // model still holds community 40 from the server.
    EXPECT_EQ(page.state()->viewModel()->state().value().detail.entryCommunity->id, 40)
        << "the real state stays as read";
}

} // namespace
