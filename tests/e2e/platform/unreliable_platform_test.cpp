// The real app against a local platform that goes away, comes back or answers slowly: it says what went wrong and
// keeps what the user typed, and what it sends again after a lost answer is stored once.
#include "e2e/platform/flow_journey.h"

#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/home/hall_creator_card.h"
#include "components/home/hall_creator_card_delegate.h"
#include "components/home/home_activity_banner.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "pages/auth/login_page.h"
#include "pages/home/home_page.h"
#include "pages/home/home_refresh_notice.h"
#include "pages/post/post_detail_page.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "viewmodels/home/home_page_state.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>

namespace e2e {
namespace {

const QString kConnectionFailed = QStringLiteral("网络连接失败，请检查网络设置");

class UnreliablePlatformJourneyTest : public FlowJourneyTest {
protected:
    HomePage *loadedHome() const
    {
        HomePage *home = shown<HomePage>(window.get());
        return home && showsHome() && home->pageState()->state().hasContent() && home->postList()->model()->rowCount() > 0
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

    // Signs in and opens the first post of the home feed.
    PostDetailPage *openFirstPost()
    {
        start();
        signInToHome(kFirstPhone, kSamplePassword);
        waitFor([&] { return loadedHome() != nullptr; });
        QListView *list = loadedHome()->postList();
        const QRect card = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, card.center());
        waitFor([&] { return loadedPost() != nullptr; });
        return loadedPost();
    }

    static void typeComment(PostDetailPage *page, const QString &text)
    {
        commitWithInputMethod(page->composer()->field(), text);
    }

    [[nodiscard]] static int rowsWithText(PostDetailPage *page, const QString &text)
    {
        const PostCommentListModel *model = page->commentList()->commentModel();
        int found = 0;
        for (int row = 0; row < model->rowCount(); ++row)
            found += model->rowAt(row).comment.content == text ? 1 : 0;
        return found;
    }

    // Back to home and into the same post again: its comments as the server has them now.
    PostDetailPage *reopen(qint64 postId)
    {
        goBack();
        waitFor([&] { return loadedHome() != nullptr; });
        router()->go(QStringLiteral("/posts/%1").arg(postId));
        waitFor([&] { return loadedPost() && loadedPost()->state()->state().post->id == postId; });
        return loadedPost();
    }
};

// With the server gone the comment fails with the network's message and stays in the box; once the server is back
// the same box sends it, and the post holds it once.
TEST_F(UnreliablePlatformJourneyTest, ACommentSentWhileTheServerIsDownStaysInTheBoxAndIsSentAfterItsRestart)
{
    PostDetailPage *page = openFirstPost();
    ASSERT_TRUE(page);
    const qint64 postId = page->state()->state().post->id;
    platform.kill();

    const QString text = QStringLiteral("服务器回来再发");
    typeComment(page, text);
    click(page->composer()->sendButton());
    waitForToast(kConnectionFailed);
    waitFor([&] { return !page->state()->comments()->state().submitting; });
    EXPECT_EQ(page->composer()->text(), text);
    EXPECT_EQ(rowsWithText(page, text), 0);

    ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
    click(page->composer()->sendButton());
    waitFor([&] { return rowsWithText(page, text) == 1 && page->composer()->text().isEmpty(); });

    page = reopen(postId);
    EXPECT_EQ(rowsWithText(page, text), 1);
}

// The server stores the comment and dies before it answers: the text stays for another try, and sending it again
// after the restart answers with that comment instead of storing a second.
TEST_F(UnreliablePlatformJourneyTest, ACommentWhoseServerDiedBeforeAnsweringIsStoredOnceWhenSentAgain)
{
    PostDetailPage *page = openFirstPost();
    ASSERT_TRUE(page);
    const qint64 postId = page->state()->state().post->id;
    platform.setRequestLog(true);
    ASSERT_TRUE(platform.restart(60'000)) << platform.error().toStdString();

    const QString text = QStringLiteral("答复丢了也只留一条");
    typeComment(page, text);
    click(page->composer()->sendButton());
    // The server has handled the comment once it prints its line; its answer waits out the latency.
    const QByteArray handled = QStringLiteral("POST /api/v1/posts/%1/comments 200").arg(postId).toUtf8();
    waitFor([&] { return page->state()->comments()->state().submitting && platform.output().contains(handled); });
    platform.kill();
    waitFor([&] { return !page->state()->comments()->state().submitting; });
    EXPECT_EQ(page->composer()->text(), text) << "the text stays for another try";
    EXPECT_FALSE(toastText().isEmpty());

    ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
    click(page->composer()->sendButton());
    waitFor([&] { return rowsWithText(page, text) == 1 && page->composer()->text().isEmpty(); });
    page = reopen(postId);
    EXPECT_EQ(rowsWithText(page, text), 1) << "the comment is stored once";
}

// A slow server keeps the sign-in button busy until it answers and then lands on home with its content; a refresh
// while it is gone keeps what home shows and says so.
TEST_F(UnreliablePlatformJourneyTest, ASlowServerIsWaitedForAndAGoneOneLeavesHomeAsItWas)
{
    ASSERT_TRUE(platform.restart(1500)) << platform.error().toStdString();
    start();
    LoginPage *login = reachLogin();
    ASSERT_TRUE(login);
    QTest::keyClicks(login->phoneField()->lineEdit(), kFirstPhone);
    QTest::keyClicks(login->credentialField()->lineEdit(), kSamplePassword);
    click(login->agreement()->toggle());
    click(login->loginButton());
    EXPECT_TRUE(login->submitting());
    EXPECT_FALSE(login->loginButton()->isEnabled()) << "one sign-in at a time";
    waitFor([&] { return loadedHome() != nullptr; });
    EXPECT_TRUE(toastText().isEmpty()) << toastText().toStdString();

    HomePage *home = loadedHome();
    const int posts = home->postList()->model()->rowCount();
    platform.kill();
    home->pullToRefresh();
    waitFor([&] { return home->refreshNotice()->isVisible() && !home->pageState()->state().status.isRefreshing; });
    EXPECT_EQ(home->refreshNotice()->messageLabel()->text(), QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_EQ(home->postList()->model()->rowCount(), posts) << "the content stays";
    EXPECT_TRUE(home->pageState()->state().hasContent());
}

// A featured creator followed from home while the server is gone: the card says it failed and shows the creator
// as before; once the server is back the same tap follows.
TEST_F(UnreliablePlatformJourneyTest, AFollowTappedWhileTheServerIsDownSaysItFailedAndLeavesTheCreatorAsItWas)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    waitFor([&] { return loadedHome() != nullptr && loadedHome()->creatorList()->model()->rowCount() > 0; });
    HomePage *home = loadedHome();
    QListView *creators = home->creatorList();
    // The first featured creator; the list is drawn again after every change, so its index is taken anew.
    const auto first = [&] { return creators->model()->index(0, 0); };
    const auto card = [&] { return first().data(HallCreatorCardDelegate::ContentRole).value<HallCreatorCardContent>(); };
    ASSERT_TRUE(card().showFollowButton);
    const bool following = card().isFollowing;
    const auto tapFollow = [&] {
        const QRect rect = home->creatorDelegate()->cardRect(creators->visualRect(first()), first());
        QTest::mouseClick(
            creators->viewport(), Qt::LeftButton, Qt::NoModifier, HallCreatorCard::followButtonRect(rect, card()).center());
    };

    platform.kill();
    // Once the app noticed: its chat connection is lost as well.
    waitFor([&] { return container().read(imConnectionStateProvider) != ImConnectionState::Connected; });
    tapFollow();
    waitForToast(HomePageState::kFollowFailedText);
    screenshot(QStringLiteral("home-follow-failed"));
    waitFor([&] { return !card().followBusy; });
    EXPECT_EQ(card().isFollowing, following) << "the follow is rolled back";

    ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
    tapFollow();
    waitFor([&] { return !card().followBusy && card().isFollowing != following; });
}

} // namespace
} // namespace e2e
