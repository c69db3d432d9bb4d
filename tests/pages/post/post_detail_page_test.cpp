/*
 * Opens a post's detail page against scripted server replies and pictures and checks what it
 * shows. The fixture registers one post with three pictures, its media and its comments before a
 * test body runs, and the page then fetches them by itself. One test reaches the page through the
 * router with a comment to focus, then widens the window, sends a comment and pops the page. The
 * other opens a post the server answers with 404, first without a moderation case and then with
 * one. Loading is asynchronous, so the tests wait for a state with runUntil and let the rest
 * settle before they measure or compare.
 */
#include "pages/post/post_detail_page.h"

#include "api/community/community_moderation_providers.h"
#include "components/common/image_loader_scope.h"
#include "components/community/content_disposition_body.h"
#include "components/community/content_disposition_view.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/post/post_comments_footer.h"
#include "pages/post/post_detail_body.h"
#include "components/post/post_media_grid.h"
#include "components/post/post_media_tile.h"
#include "platform/images/scripted_image_loader.h"
#include "routes/app_page_registry.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include "viewmodels/post/post_detail_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace postdetailtest;
using testsupport::runUntil;
using namespace std::chrono_literals;

namespace {

// Pictures for a person to look at, only when asked for.
void savePostDetailShot(QWidget *window, const QString &name)
{
    // An unset variable reads as an empty string, so an ordinary run writes nothing. The folder
    // has to exist already: saving does not create it, and the result of the save is not checked.
    const QString folder = qEnvironmentVariable("POSTDETAIL_SHOTS_DIR");
    if (!folder.isEmpty())
        window->grab().save(QDir(folder).filePath(name));
}

QImage postDetailPicture(QColor colour)
{
    // A new QImage of a given size holds uninitialised pixels, so the fill is what makes the
    // picture one even colour. At 600 by 450 each picture has a 4:3 shape.
    QImage image(QSize(600, 450), QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The tiles fill the grid without a cut, and the post area is exactly as tall as its content: no gap around the grid.
void expectGridLaidOut(PostDetailPage *page)
{
    // Call this once the grid has its tiles: last() below needs a list that is not empty. The
    // height is compared with heightForWidth of the current width, so the same check holds at 390
    // and at 1440 pixels.
    PostMediaGrid *grid = page->body()->mediaGrid();
    EXPECT_EQ(grid->height(), grid->heightForWidth(grid->width()));
    for (PostMediaTile *tile : grid->tiles())
        EXPECT_LE(tile->geometry().bottom(), grid->height());
    // QRect::right() is x + width - 1, so a last tile that ends flush with a grid 360 wide has its
    // right edge at 359. A smaller value would mean an empty strip beside it.
    EXPECT_EQ(grid->tiles().last()->geometry().right(), grid->width() - 1);
    EXPECT_EQ(page->body()->height(), page->body()->heightForWidth(page->body()->width()));
    const QWidget *actions = page->body()->actionBar();
    // The grid's bottom and the action bar's top are both mapped into the body's coordinates,
    // because a widget's own position is relative to its parent and the two need not share one.
    const int gridBottom = grid->mapTo(page->body(), QPoint(0, grid->height())).y();
    EXPECT_LE(actions->mapTo(page->body(), QPoint(0, 0)).y() - gridBottom, 12) << "no gap between the grid and the action bar";
}

// Scripts a complete, healthy post 1 for the routed test. The test of the 404 post adds its own
// replies for another id, so the two sets of replies do not meet.
class PostDetailPageTest : public PostDetailFixture {
protected:
    // Pictures are looked up here by their full address, so the keys inserted in SetUp must equal
    // the addresses in the post's assets and in the media reply.
    ScriptedImageLoader images;

    void SetUp() override
    {
        PostDetailFixture::SetUp();
        const QString base = QStringLiteral("https://img.example.com/");
        images.images.insert(base + QStringLiteral("a.png"), postDetailPicture(QColor(0x8e, 0xc5, 0xa4)));
        images.images.insert(base + QStringLiteral("b.png"), postDetailPicture(QColor(0xf2, 0xc0, 0x7a)));
        images.images.insert(base + QStringLiteral("c.png"), postDetailPicture(QColor(0x9a, 0xb4, 0xe8)));
        Json post = postJson(1, 5,
            Json {{"title", "周末去爬山"}, {"content", "山顶的风很大，云海很美。下次还想再来一次，推荐大家早上六点出发。"},
                {"creator_id", 9}, {"community", Json {{"id", 3}, {"name", "户外社"}}},
                {"topics", Json::array({Json {{"id", 1}, {"name", "徒步"}}})}, {"location_text", "杭州·西湖"},
                {"show_location", true},
                {"assets", Json::array({Json {{"display_url", QString(base + QStringLiteral("a.png")).toStdString()}},
                               Json {{"display_url", QString(base + QStringLiteral("b.png")).toStdString()}},
                               Json {{"display_url", QString(base + QStringLiteral("c.png")).toStdString()}}})}});
        // The post names its three pictures in its assets, and the media reply below names the
        // same three again, so both sources agree on which pictures exist.
        net.server.on(QStringLiteral("GET"), postPath(1), FakeResponse::envelope(post));
        Json media = Json::array();
        for (const char *name : {"a", "b", "c"})
            media.push_back(Json {{"asset_id", name}, {"url", QString(base + QLatin1String(name) + QStringLiteral(".png")).toStdString()}});
        // The total of 3 and the complete flag match the three images built by the loop above.
        // Change them together, as the test waits for exactly three tiles.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/post-media"),
            FakeResponse::envelope(Json {{"items", Json::array({Json {{"post_id", 1}, {"state", "available"},
                {"image_total", 3}, {"complete", true}, {"images", media}}})}}));
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/1/view-events"), FakeResponse::envelope(Json::object()));
        // Comment 3 claims four replies but carries two, 4 and 5, with a cursor for the rest.
        // Comment 5 is the one the test focuses.
        Json root = commentJson(3, 10, 6,
            Json {{"reply_count", 4}, {"content", "照片拍得真好，请问用的什么相机？"},
                {"replies", Json::array({commentJson(4, 11, 5, Json {{"content", "手机拍的"}, {"parent_id", 3}}),
                                commentJson(5, 12, 6,
                                    Json {{"content", "太厉害了"}, {"parent_id", 3},
                                        {"reply_to_author", Json {{"id", 5}, {"display_name", "作者"}}}})})},
                {"replies_next_cursor", "r1"}, {"replies_has_more", true}});
        Json hidden = commentJson(2, 8, 7, Json {{"presentation_state", "temporarily_hidden"}});
        Json own = commentJson(6, 9, 77, Json {{"content", "我也去过，第二天下雨了。"}, {"like_count", 12}, {"viewer", Json {{"is_liked", true}}}});
        // No cursor and no further page: this is what lets the footer reach its end mode. The
        // total of 7 counts the three comments here plus the four replies of comment 3, and the
        // header is expected to show it.
        net.server.on(QStringLiteral("GET"), commentsPath(1),
            FakeResponse::envelope(pageJson(Json::array({root, own, hidden}), std::nullopt, false, 7)));
        // Asked for when the page is opened at comment 5. The reply names the thread's root as
        // well as the target, whose parent_id of 3 points back to that root.
        net.server.on(QStringLiteral("GET"), commentsPath(1) + QStringLiteral("/5/context"),
            FakeResponse::envelope(Json {{"available", true}, {"root_comment", root},
                {"target_comment", commentJson(5, 12, 6, Json {{"parent_id", 3}})}}));
    }
};

TEST_F(PostDetailPageTest, TheRoutedPageShowsThePostAndFocusesTheComment)
{
    // The page's routes are registered before the router starts, so that the path pushed later has
    // a page to lead to.
    AppPageRegistry::addRegistrar(QStringLiteral("post-detail"), &PostDetailPage::registerPages);
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    QWidget *window = router->view();
    // Attached to the router's window, since the page itself does not exist until the push creates
    // it.
    ImageLoaderScope::attach(window, &images);
    window->resize(390, 844);
    window->show();
    router->start();
    runUntil([&] { return router->currentPage() != nullptr; });
    // The push is kept as a task, because it belongs to the whole stay on the page: it is run to
    // its end at the bottom of the test, after the pop.
    auto pushed = router->push(QStringLiteral("/posts/1?comment_id=5"));
    runUntil([&] { return qobject_cast<PostDetailPage *>(router->currentPage()) != nullptr; });
    auto *page = qobject_cast<PostDetailPage *>(router->currentPage());
    ASSERT_EQ(page->state()->args().postId, 1);
    ASSERT_EQ(page->state()->args().commentId, 5);
    // The highlight is set after the comments have been loaded, so waiting for it covers the
    // loading too.
    runUntil([&] { return page->state()->comments()->state().highlightedCommentId == 5; });
    testsupport::runUntilSettled();

    EXPECT_EQ(page->currentBody(), page->commentList());
    EXPECT_EQ(page->body()->commentHeader()->text(), QStringLiteral("全部评论 (7)"));
    EXPECT_TRUE(page->moreButton()->isVisible());
    EXPECT_TRUE(page->composer()->isVisible());
    const PostCommentListModel *model = page->commentList()->commentModel();
    const int focused = model->rowOfComment(5);
    // A comment the model does not hold has a negative row, so this must stop the test before
    // rowAt uses the number.
    ASSERT_GE(focused, 0);
    EXPECT_TRUE(model->rowAt(focused).highlighted);
    EXPECT_EQ(page->footer()->mode(), PostCommentsFooter::Mode::end);
    // Exactly one view event: focusing a comment must not count the visit twice.
    EXPECT_EQ(sent(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/1/view-events")).size(), 1);
    EXPECT_TRUE(sent(QStringLiteral("GET"), QStringLiteral("/api/v1/me/content-dispositions")).isEmpty())
        << "only a missing post asks for its moderation case";
    PostMediaGrid *grid = page->body()->mediaGrid();
    // The tiles come with the media reply, later than the text. The layout check reads the last
    // tile, so it has to wait for all three.
    runUntil([&] { return grid->tiles().size() == 3; });
    testsupport::runUntilSettled();
    expectGridLaidOut(page);
    savePostDetailShot(window, QStringLiteral("postdetail-default.png"));
    // A wide window keeps the post in its column, and the grid's height follows its width there too.
    window->resize(1440, 900);
    runUntil([&] { return page->contentColumn()->width() == 720; });
    testsupport::runUntilSettled();
    // The column is centred: in a page 1440 wide it starts at (1440 - 720) / 2 = 360.
    EXPECT_EQ(page->contentColumn()->x(), (page->width() - 720) / 2);
    expectGridLaidOut(page);
    savePostDetailShot(window, QStringLiteral("postdetail-wide.png"));

    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/1/comments"),
        FakeResponse::envelope(commentJson(60, 40, 77, Json {{"content", "我也想去"}})));
    page->composer()->field()->setPlainText(QStringLiteral("我也想去"));
    page->composer()->sendButton()->click();
    // The sent comment shows up under id 60, which the server's reply gave it, not one the page
    // could have known beforehand.
    runUntil([&] { return model->rowOfComment(60) >= 0; });
    EXPECT_TRUE(page->composer()->field()->toPlainText().isEmpty());
    // The scripted list still answers with a total of 7, so the 8 has to come from counting the
    // new comment in.
    EXPECT_EQ(page->body()->commentHeader()->text(), QStringLiteral("全部评论 (8)"));

    EXPECT_TRUE(router->pop());
    testsupport::runTask(std::move(pushed));
}

TEST_F(PostDetailPageTest, AMissingPostShowsItsModerationCaseOrTheFailureWithItsRetry)
{
    // The post fails while its comments answer with an empty page, so the failure seen here comes
    // from the post alone.
    net.server.on(QStringLiteral("GET"), postPath(404), FakeResponse::json(404, Json {{"code", 40401}, {"message", "不存在"}}));
    net.server.on(QStringLiteral("GET"), commentsPath(404), FakeResponse::envelope(pageJson(Json::array())));
    Json cases = Json::array();
    // The handler holds a reference to the list and builds its reply at each request. Filling the
    // list later in the test therefore changes the next answer without a new registration.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/content-dispositions"),
        [&cases](const RecordedRequest &) { return FakeResponse::envelope(Json {{"items", cases}}); });
    {
        // The block destroys the first page before the second one opens, so the second starts from
        // a fresh widget.
        const std::unique_ptr<PostDetailPage> opened(PostDetailPage::open(container, PostDetailArgs {404, std::nullopt, false}));
        PostDetailPage &page = *opened;
        page.resize(390, 844);
        page.show();
        runUntil([&] { return page.state()->state().status == PostDetailSnapshot::Status::failed; });
        // A failed status alone would also fit a server error. This flag marks the post as not
        // found, the state in which a moderation case is looked up.
        EXPECT_TRUE(page.state()->state().notFound);
        EXPECT_FALSE(page.composer()->isVisible());
        EXPECT_FALSE(page.moreButton()->isVisible());
        ASSERT_TRUE(page.dispositionView());
        // First the request has to go out, then its answer has to be drawn. Without the first
        // wait, the fallback could be seen before any case was asked for.
        runUntil([&] { return !sent(QStringLiteral("GET"), QStringLiteral("/api/v1/me/content-dispositions")).isEmpty(); });
        testsupport::runUntilSettled();
        EXPECT_EQ(page.currentBody(), page.dispositionView());
        EXPECT_FALSE(page.dispositionView()->body());
        EXPECT_TRUE(page.dispositionView()->fallback()->isVisible()) << "no case: the error view with its retry";
        savePostDetailShot(&page, QStringLiteral("postdetail-missing.png"));
    }
    // A post its community hid: the case stands in for the error view.
    cases = Json::array({Json {{"id", 15}, {"target_id", 404}, {"status", "platform_pending"}, {"hold_moderation_id", 2},
        {"created_at", "2026-01-01T10:00:00Z"}}});
    // The provider has already answered with no cases, so it is invalidated to make the second
    // page ask again. The new case has target_id 404, the id of the post being opened.
    container.invalidate(contentDispositionProvider);
    const std::unique_ptr<PostDetailPage> opened(PostDetailPage::open(container, PostDetailArgs {404, std::nullopt, false}));
    PostDetailPage &page = *opened;
    page.resize(390, 844);
    page.show();
    // The view exists before its answer arrives, as the first half shows with its empty body, so
    // both pointers are part of the condition.
    runUntil([&] { return page.dispositionView() && page.dispositionView()->body(); });
    testsupport::runUntilSettled();
    EXPECT_EQ(page.dispositionView()->body()->headline()->text(), QStringLiteral("内容暂时隐藏，等待平台审核"));
    EXPECT_FALSE(page.dispositionView()->fallback()->isVisible());
    savePostDetailShot(&page, QStringLiteral("postdetail-moderated.png"));
}

} // namespace
