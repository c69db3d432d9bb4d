/*
 * Runs the public profile page against a fake server and follows it from the first load to the
 * last page of posts, and through a failed load. The fixture's client replaces the real one in the
 * provider container, so the page and its view model send their requests to canned answers. The
 * first posts arrive inside the profile answer, later ones through a separate posts request.
 * Loading is asynchronous, so each step waits for a state of the model before it looks at widgets.
 */
#include "pages/user/public_user_profile_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/async_body.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/user/public_user_profile_view_model.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Title and content may each be empty, which gives posts with only one of the two. The author is
// the same user 7 whose profile is shown.
Json profilePagePost(qint64 id, const char *title, const char *content)
{
    return Json { { "id", id }, { "title", title }, { "content", content }, { "status", "published" },
        { "published_at", "2026-03-07T10:00:00+08:00" }, { "author", Json { { "id", 7 }, { "nickname", "小林" } } } };
}

// The count says 3 but only two posts are included, with a cursor and has_more set, so one more
// page remains to be read.
Json profilePageProfile()
{
    return Json { { "id", 7 }, { "nickname", "小林" }, { "bio", "周末去爬山" }, { "post_count", 3 },
        { "tags", Json::array({ Json { { "name", "摄影" } } }) },
        { "relationship", Json { { "state", "none" }, { "source_label", "" } } },
        { "direct_chat", Json { { "can_start", false } } },
        { "recent_posts", Json { { "items", Json::array({ profilePagePost(1, "", "第一篇的正文比三十二个字还要长很多，写着在山顶看到的云海和日出，还有回程的路"), profilePagePost(2, "雨后", "") }) },
                                 { "next_cursor", "c2" }, { "has_more", true } } },
        { "comment_presentation", "v2" } };
}

class PublicUserProfilePageTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    // Declared after the fixture because it uses the fixture's client, and so it is destroyed
    // first.
    ProviderContainer container { { networkClientProvider.overrideWithValue(f.client()) } };
    int postReads = 0;

    void SetUp() override
    {
        // Signed in as user 42, so profile 7 belongs to somebody else. Nothing of the session is
        // meant to be kept, as persist is false.
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .userId = QStringLiteral("42") });
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/profile"), FakeResponse::envelope(profilePageProfile()));
        // Counts its calls, so a test can tell posts that came with the profile from posts read
        // separately. has_more is false, which ends the list after this one post.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/posts"), [this](const RecordedRequest &) {
            ++postReads;
            return FakeResponse::envelope(Json { { "items", Json::array({ profilePagePost(3, "第三篇", "") }) },
                { "has_more", false }, { "comment_presentation", "v2" } });
        });
    }

    // Does nothing unless the environment variable names a folder. Otherwise it saves one picture
    // per window size with the width in the name, such as profile-posts-440.png and
    // profile-posts-1440.png.
    void shot(QWidget &page, const QString &name)
    {
        const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        for (const QSize size : { QSize(440, 844), QSize(1440, 900) }) {
            page.resize(size);
            runUntilSettled();
            page.grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(size.width()));
        }
        // Returns to the narrow size the tests set, so that later clicks and checks do not depend
        // on whether pictures were taken.
        page.resize(440, 844);
    }
};

// The profile's first posts show at once; "查看全部" switches the title and reads the next page, after which the
// list has ended and "加载更多" is gone.
TEST_F(PublicUserProfilePageTest, ShowsTheFirstPostsThenAllOfThem)
{
    PublicUserProfilePage page(container, PublicUserProfileViewModel::forUser(container, 7), false);
    page.resize(440, 844);
    page.show();
    runUntil([&] { return page.model()->state().profile && page.postList()->model()->rowCount() == 2; });
    EXPECT_EQ(page.appBar()->title(), QStringLiteral("小林"));
    auto *title = page.findChild<QLabel *>(QStringLiteral("public-profile-posts-title"));
    EXPECT_EQ(title->text(), QStringLiteral("最新动态"));
    // The server has more posts, but at this stage only the button for showing all of them offers
    // the way on.
    EXPECT_FALSE(page.loadMoreButton()->isVisible());
    shot(page, QStringLiteral("profile-posts"));

    QTest::mouseClick(page.showAllButton(), Qt::LeftButton);
    // Two posts from the profile and one from the posts request make three. Waiting for
    // loadingMore to clear as well keeps the button checks below from running in the middle of the
    // update.
    runUntil([&] { return page.postList()->model()->rowCount() == 3 && !page.model()->state().loadingMore; });
    // One request is enough for three posts, as the first two were not read again.
    EXPECT_EQ(postReads, 1);
    EXPECT_EQ(title->text(), QStringLiteral("全部动态"));
    EXPECT_FALSE(page.showAllButton()->isVisible());
    EXPECT_FALSE(page.loadMoreButton()->isVisible());
    // Only the first query item of the last request is looked at, so the order of the parameters
    // matters here.
    EXPECT_EQ(f.server.requests().last().query.first().second, QStringLiteral("20"));
}

// A user who does not exist keeps the waiting text; "重新加载" reads again.
TEST_F(PublicUserProfilePageTest, AnUnknownUserShowsTheWaitingTextAndLoadsAgain)
{
    int reads = 0;
    // Set on the same path as the answer from SetUp, so this test gets the 404 in place of the
    // profile.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/profile"), [&reads](const RecordedRequest &) {
        ++reads;
        return FakeResponse::json(404, Json { { "code", 40401 }, { "message", "资源不存在" }, { "data", nullptr } });
    });
    PublicUserProfilePage page(container, PublicUserProfileViewModel::forUser(container, 7), false);
    page.resize(440, 844);
    page.show();
    runUntil([&] { return page.model()->state().body == PublicUserProfileViewState::Body::error; });
    // The page shows its own waiting text and not the message sent by the server.
    EXPECT_EQ(page.model()->state().errorText, QStringLiteral("网络正在加载请稍后"));
    // Without a profile there is no nickname to show, so the title is the general one.
    EXPECT_EQ(page.appBar()->title(), QStringLiteral("个人详情"));
    EXPECT_FALSE(page.relationshipMenu());
    EXPECT_FALSE(page.friendBar());
    QPushButton *retry = nullptr;
    // The button is found by its text, and hidden buttons are passed over because a click has to
    // land on one that is on screen.
    for (QPushButton *button : page.findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == QStringLiteral("重新加载"))
            retry = button;
    }
    ASSERT_TRUE(retry);
    shot(page, QStringLiteral("profile-unknown"));
    QTest::mouseClick(retry, Qt::LeftButton);
    // The first read led to the error state awaited above; the second comes from the click.
    runUntil([&] { return reads == 2; });
}

} // namespace
