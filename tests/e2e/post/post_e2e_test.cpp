// A post read and commented on in the application from its entry point, against the loopback fake API: a body of
// megabytes on the home feed and on the detail page leaves the window responsive, and a comment whose answer
// cannot be read is sent again under the same key. Only the stores and the API origin are replaced.
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/post/post_detail_text.h"
#include "pages/home/home_page.h"
#include "pages/post/post_detail_body.h"
#include "pages/post/post_detail_page.h"
#include "pages/shell/main_tab_bar.h"
#include "viewmodels/home/home_page_state.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include "e2e/app_journey_test.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace e2e;

// 1.7 million characters in paragraphs: about 5 MB as the server writes it.
const std::string &postLongBody()
{
    static const std::string body = [] {
        const QString paragraph = QStringLiteral("山顶的风很大，云海很美。下次还想再来一次，推荐大家早上六点出发，带上外套和热水。\n");
        QString text;
        text.reserve(1'700'000 + paragraph.size());
        while (text.size() < 1'700'000)
            text += paragraph;
        return text.toStdString();
    }();
    return body;
}

Json postHomeData()
{
    return Json { { "categories", Json::array() }, { "banners", Json::array() }, { "featured_creators", Json::array() },
        { "new_creator_posts",
            Json::array({ Json { { "id", 5 }, { "creator_id", 3 }, { "title", "一篇很长的游记" },
                { "content_preview", postLongBody() }, { "author", Json { { "id", 7 }, { "display_name", "林间小鹿" } } } } }) },
        { "comment_presentation", "v2" } };
}

Json postDetailJson()
{
    return Json { { "id", 5 }, { "author", Json { { "id", 7 }, { "display_name", "林间小鹿" } } }, { "title", "一篇很长的游记" },
        { "content", postLongBody() }, { "creator_id", 3 }, { "like_count", 3 }, { "comment_count", 0 },
        { "viewer", Json { { "is_liked", false }, { "is_bookmarked", false } } } };
}

class PostEndToEndTest : public AppJourneyTest {
protected:
    void SetUp() override
    {
        AppJourneyTest::SetUp();
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/home"), FakeResponse::envelope(postHomeData()));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/5"), FakeResponse::envelope(postDetailJson()));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/posts/5/comments"),
            FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false }, { "comment_count", 0 } }));
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/view-events"), FakeResponse::envelope(Json::object()));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feeds/discovery"),
            FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } }));
    }

    // Waits for the condition within what is left of one journey step.
    static void waitWithin(const QDeadlineTimer &deadline, const std::function<bool()> &condition)
    {
        testsupport::runUntil(condition, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)));
    }

    [[nodiscard]] HomePage *homeWithPost() const
    {
        HomePage *home = shown<HomePage>(window.get());
        return home && home->pageState()->state().hasContent() && home->postList()->model()->rowCount() == 1 ? home : nullptr;
    }

    [[nodiscard]] PostDetailPage *loadedDetail() const
    {
        PostDetailPage *page = shown<PostDetailPage>(window.get());
        return page && page->state()->state().status == PostDetailSnapshot::Status::loaded
                && !page->state()->comments()->state().loadingComments
            ? page
            : nullptr;
    }

    // A click on the first card's text opens the post.
    void openFirstPost(HomePage *home)
    {
        QListView *list = home->postList();
        const QRect card = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(card.center().x(), card.top() + card.height() / 2));
    }

    void saveShot(const QString &name) const
    {
        const QString shots = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
        if (!shots.isEmpty())
            window->grab().save(QDir(shots).filePath(name));
    }
};

// Home feed, the post, back, another tab and home again: with a body of 1.7 million characters every step answers
// within one ordinary wait, all of them together, and twice over.
TEST_F(PostEndToEndTest, AMegabytePostOpensFromTheHomeFeedAndBackTwiceWithinOneWait)
{
    start();
    signInToHome();
    waitFor([&] { return homeWithPost() != nullptr; });
    testsupport::runUntilSettled();
    saveShot(QStringLiteral("post-e2e-home.png"));

    const QDeadlineTimer deadline(kStep);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        HomePage *home = homeWithPost();
        ASSERT_TRUE(home);
        openFirstPost(home);
        waitWithin(deadline, [&] { return loadedDetail() != nullptr; });
        PostDetailPage *page = loadedDetail();
        PostDetailText *text = page->body()->text();
        ASSERT_FALSE(text->chunks().isEmpty());
        EXPECT_TRUE(QString::fromStdString(postLongBody()).startsWith(text->chunks().first()->text()));
        EXPECT_TRUE(text->moreButton()->isVisible());
        click(text->moreButton());
        EXPECT_EQ(text->chunks().size(), 2);
        testsupport::runUntilSettled();
        if (round == 0)
            saveShot(QStringLiteral("post-e2e-detail.png"));

        // The back button of the title bar answers at once.
        auto *back = page->findChild<QToolButton *>(QStringLiteral("nuvo-app-bar-leading"));
        ASSERT_TRUE(back);
        click(back);
        waitWithin(deadline, [&] { return showsHome() && homeWithPost() != nullptr; });

        // Away to the discover tab and back to the home tab, which draws its card again.
        MainShell *shell = shown<MainShell>(window.get());
        click(shell->tabBar()->button(1));
        waitWithin(deadline, [&] { return shell->currentBranchIndex() == 1; });
        click(shell->tabBar()->button(0));
        waitWithin(deadline, [&] { return showsHome() && homeWithPost() != nullptr; });
        window->grab();
    }
}

// A comment whose 2xx answer cannot be read may exist on the server: the text stays, and sending again carries the
// same Idempotency-Key, so the server answers with the first comment instead of posting a second.
TEST_F(PostEndToEndTest, ACommentWhoseAnswerCannotBeReadIsSentAgainUnderTheSameKey)
{
    int attempts = 0;
    server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"), [&attempts](const RecordedRequest &) {
        if (++attempts == 1)
            return FakeResponse::raw(200, QByteArrayLiteral("<html>gateway</html>"), QByteArrayLiteral("text/html"));
        return FakeResponse::envelope(Json { { "id", 60 }, { "author", Json { { "id", 42 }, { "display_name", "小鹿" } } },
            { "content", "nice trip" }, { "created_at", "2026-01-01T10:00:00Z" } });
    });
    start();
    signInToHome();
    waitFor([&] { return homeWithPost() != nullptr; });
    openFirstPost(homeWithPost());
    waitFor([&] { return loadedDetail() != nullptr; });
    PostDetailPage *page = loadedDetail();
    QPlainTextEdit *field = page->composer()->field();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("nice trip"));
    click(page->composer()->sendButton());
    waitFor([&] { return attempts == 1 && !page->state()->comments()->state().submitting; });
    EXPECT_EQ(field->toPlainText(), QStringLiteral("nice trip")) << "the text stays for another try";
    EXPECT_EQ(page->commentList()->commentModel()->rowOfComment(60), -1);

    click(page->composer()->sendButton());
    waitFor([&] { return page->commentList()->commentModel()->rowOfComment(60) >= 0; });
    EXPECT_TRUE(field->toPlainText().isEmpty());
    const QList<RecordedRequest> posts = requestsTo(QStringLiteral("POST"), QStringLiteral("/api/v1/posts/5/comments"));
    ASSERT_EQ(posts.size(), 2);
    EXPECT_FALSE(posts.at(0).header("Idempotency-Key").isEmpty());
    EXPECT_EQ(posts.at(0).header("Idempotency-Key"), posts.at(1).header("Idempotency-Key"));
    EXPECT_EQ(posts.at(0).body, posts.at(1).body);
}

} // namespace
