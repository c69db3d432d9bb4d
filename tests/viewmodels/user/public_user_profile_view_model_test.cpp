/*
 * Covers the texts of a public profile page and the paging of its posts. The label tests call
 * plain functions with fixed input, including a fixed current time. The view model tests use a
 * repository that answers profiles at once but holds each page of posts until the test completes
 * or fails it, which makes the loading state observable. The first posts come with the profile,
 * and later pages are fetched by cursor.
 */
#include "viewmodels/user/public_user_profile_view_model.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_post.h"
#include "api/profile/public_user_profile_repository.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/user/public_user_profile_labels.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono;

namespace {

FeedPost profilePost(qint64 id)
{
    FeedPost post;
    post.id = id;
    return post;
}

// Whether there is more follows from the cursor, so the two cannot disagree: passing "c2" gives a
// page with more to come, and nullopt gives the last page.
CursorPage<FeedPost> profilePage(std::initializer_list<qint64> ids, std::optional<QString> next)
{
    CursorPage<FeedPost> page;
    for (qint64 id : ids)
        page.items.append(profilePost(id));
    page.hasMore = next.has_value();
    page.nextCursor = std::move(next);
    return page;
}

// Profiles answer at once (or fail with the scripted error); each page of posts waits for the test to release it.
class ScriptedProfileRepository final : public PublicUserProfileRepository {
public:
    PublicUserProfile profile;
    std::exception_ptr profileFailure;
    int profileReads = 0;
    // One entry per request for posts, so an empty list proves that no page beyond the profile's
    // own was asked for.
    QStringList cursors;
    QList<Completer<CursorPage<FeedPost>>> pages;

    QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override
    {
        // Counted before a scripted failure is thrown, so failed reads are included.
        ++profileReads;
        // EXPECT is needed here: the ASSERT macros contain a plain return, which a coroutine does
        // not allow.
        EXPECT_EQ(userId, 7);
        if (profileFailure)
            std::rethrow_exception(profileFailure);
        PublicUserProfile copy = profile;
        co_return copy;
    }
    QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64, QString cursor) override
    {
        // The cursor is recorded before the wait, so a test can check the request while its page
        // is still open.
        cursors.append(cursor);
        pages.append(Completer<CursorPage<FeedPost>>());
        // The future is kept in the coroutine itself, so the wait holds no reference into the
        // list, whose elements may move when another page is appended.
        auto waiting = pages.back().future();
        co_return co_await std::move(waiting);
    }
};

struct ProfileHolderFixture {
    std::shared_ptr<ScriptedProfileRepository> repository = std::make_shared<ScriptedProfileRepository>();
    std::unique_ptr<PublicUserProfileViewModel> holder;

    // By default the profile's two posts are followed by a cursor; pass nullopt for a user whose
    // posts all fit on the first page. Nothing is loaded until the test calls load.
    explicit ProfileHolderFixture(std::optional<QString> next = QStringLiteral("c2"))
    {
        repository->profile.id = 7;
        repository->profile.recentPosts = profilePage({ 1, 2 }, std::move(next));
        holder = std::make_unique<PublicUserProfileViewModel>(repository, 7);
    }
    // Reads the ids in row order, so comparisons check the order and repeated posts as well as the
    // content. Each row must hold a post, since the item is dereferenced unchecked.
    QList<qint64> shownIds() const
    {
        QList<qint64> ids;
        for (qsizetype row = 0; row < holder->posts()->count(); ++row)
            ids.append(pagedItem<FeedPost>(*holder->posts(), row)->id);
        return ids;
    }
};

TEST(PublicUserProfileLabelsTest, TimeLabelsCountBackFromNow)
{
    const Instant now = Instant::fromDateTime(QDateTime(QDate(2026, 5, 20), QTime(12, 0), QTimeZone::utc()));
    // The rows sit on the edges of each unit. Units round down, so 59 minutes 59 seconds is still
    // 59 minutes, and from seven full days on the label is a date. Going 140 days back from 20 May
    // 2026 reaches 31 December of the year before, shown without a year. A time five minutes ahead
    // gets a date too, not "just now".
    const struct {
        microseconds ago;
        const char *label;
    } rows[] = {
        { seconds(0), "刚刚" },
        { seconds(59), "刚刚" },
        { minutes(1), "1分钟前" },
        { minutes(59) + seconds(59), "59分钟前" },
        { minutes(61), "1小时前" },
        { hours(23) + minutes(59), "23小时前" },
        { hours(24), "1天前" },
        { hours(24 * 6 + 23), "6天前" },
        { hours(24 * 7), "5月13日" },
        { hours(24 * 140), "12月31日" },
        { -minutes(5), "5月20日" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(PublicUserProfileLabels::timeLabel(now - row.ago, now), QString::fromUtf8(row.label));
    }
    EXPECT_EQ(PublicUserProfileLabels::timeLabel(std::nullopt, now), QString());
}

TEST(PublicUserProfileLabelsTest, PostTitlesFallBackToShortContent)
{
    FeedPost post;
    // A title of spaces counts as empty, so the content is used: 40 letters are cut to 32 and an
    // ellipsis is added.
    post.title = QStringLiteral("  ");
    post.content = QString(40, QLatin1Char('a'));
    EXPECT_EQ(PublicUserProfileLabels::postTitle(post), QString(32, QLatin1Char('a')) + QStringLiteral("…"));
    post.content.clear();
    post.contentPreview = QStringLiteral(" 预览 ");
    EXPECT_EQ(PublicUserProfileLabels::postTitle(post), QStringLiteral("预览"));
    EXPECT_EQ(PublicUserProfileLabels::postPreview(post), QStringLiteral("预览"));
    post.title = QStringLiteral(" 标题 ");
    // U+3000 is the ideographic space. It has to be trimmed like an ordinary one, so this preview
    // counts as blank and the content takes its place.
    post.contentPreview = QStringLiteral("\u3000");
    post.content = QStringLiteral(" 正文 ");
    EXPECT_EQ(PublicUserProfileLabels::postTitle(post), QStringLiteral("标题"));
    EXPECT_EQ(PublicUserProfileLabels::postPreview(post), QStringLiteral("正文"));
    // Exactly 32 characters is still within the limit and gets no ellipsis.
    EXPECT_EQ(PublicUserProfileLabels::shortText(QString(32, QLatin1Char('b'))), QString(32, QLatin1Char('b')));
}

// Code and message decide together. Under 40401 one message is replaced by a loading text, the
// blacklist message is shown as it is, and others get the general failure text. The same message
// under 50000, or an exception that is no ApiException, also gets the general text.
TEST(PublicUserProfileLabelsTest, ErrorTextsFollowTheNotFoundMessage)
{
    const auto api = [](qint64 code, const QString &message) {
        return std::make_exception_ptr(ApiException(ApiExceptionType::business, message, code));
    };
    EXPECT_EQ(PublicUserProfileLabels::errorText(api(40401, QStringLiteral("资源不存在"))), QStringLiteral("网络正在加载请稍后"));
    EXPECT_EQ(PublicUserProfileLabels::errorText(api(40401, QStringLiteral("当前为黑名单用户"))), QStringLiteral("当前为黑名单用户"));
    EXPECT_EQ(PublicUserProfileLabels::errorText(api(40401, QStringLiteral("内容不存在"))), QStringLiteral("用户资料加载失败"));
    EXPECT_EQ(PublicUserProfileLabels::errorText(api(50000, QStringLiteral("资源不存在"))), QStringLiteral("用户资料加载失败"));
    EXPECT_EQ(PublicUserProfileLabels::errorText(std::make_exception_ptr(std::runtime_error("x"))),
        QStringLiteral("用户资料加载失败"));
}

// The first page is the profile's own; more pages come one at a time and a failed one can be asked for again.
TEST(PublicUserProfileViewModelTest, PagesOnOnlyOnceAtATimeAndRetriesAFailedPage)
{
    ProfileHolderFixture f;
    runTask(f.holder->load());
    ASSERT_EQ(f.holder->state().body, PublicUserProfileViewState::Body::content);
    EXPECT_EQ(f.shownIds(), (QList<qint64> { 1, 2 }));
    EXPECT_TRUE(f.holder->state().hasMore);
    // Loading the profile must fill the list by itself, without a separate request for posts.
    EXPECT_TRUE(f.repository->cursors.isEmpty());

    // Started without waiting, because the page stays open until the test releases it further
    // down. The switch to all posts must show at once, before the page arrives.
    fireAndForget(f.holder->showAll());
    EXPECT_TRUE(f.holder->state().showAllPosts);
    runUntil([&] { return f.repository->pages.size() == 1; });
    EXPECT_TRUE(f.holder->state().loadingMore);
    // Asked for while a page is still loading, this must be ignored; the cursor list keeps its
    // single entry.
    fireAndForget(f.holder->loadMore());
    EXPECT_EQ(f.repository->cursors, QStringList { QStringLiteral("c2") });

    // A failed page leaves the shown posts and the cursor as they were, which is why the retry
    // below sends "c2" again.
    f.repository->pages.first().fail(std::make_exception_ptr(ApiException(ApiExceptionType::connection, QStringLiteral("网络连接失败"))));
    runUntil([&] { return !f.holder->state().loadingMore; });
    EXPECT_TRUE(f.holder->state().hasMore);
    EXPECT_EQ(f.shownIds(), (QList<qint64> { 1, 2 }));

    fireAndForget(f.holder->loadMore());
    runUntil([&] { return f.repository->pages.size() == 2; });
    EXPECT_EQ(f.repository->cursors.last(), QStringLiteral("c2"));
    // Post 2 is already shown, so the overlapping page adds only post 3 and the list becomes 1, 2,
    // 3. Without a next cursor, paging ends here.
    f.repository->pages.last().complete(profilePage({ 2, 3 }, std::nullopt));
    runUntil([&] { return !f.holder->state().loadingMore; });
    EXPECT_EQ(f.shownIds(), (QList<qint64> { 1, 2, 3 }));
    EXPECT_FALSE(f.holder->state().hasMore);

    // A refresh goes back to the first page and the latest posts.
    runTask(f.holder->refresh());
    EXPECT_FALSE(f.holder->state().showAllPosts);
    EXPECT_EQ(f.shownIds(), (QList<qint64> { 1, 2 }));
    EXPECT_EQ(f.repository->profileReads, 2);
}

TEST(PublicUserProfileViewModelTest, ShowAllWithoutMoreOnlySwitchesAndAFailedRefreshShowsTheError)
{
    ProfileHolderFixture f(std::nullopt);
    runTask(f.holder->load());
    // This can be waited for, unlike in the paging test: with no cursor there is no request that
    // would stay open.
    runTask(f.holder->showAll());
    EXPECT_TRUE(f.holder->state().showAllPosts);
    EXPECT_TRUE(f.repository->cursors.isEmpty());
    runTask(f.holder->loadMore());
    EXPECT_TRUE(f.repository->cursors.isEmpty());

    // Stays in force for each later read until it is cleared, so the refresh fails although the
    // first load succeeded.
    f.repository->profileFailure
        = std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("资源不存在"), 40401));
    runTask(f.holder->refresh());
    EXPECT_EQ(f.holder->state().body, PublicUserProfileViewState::Body::error);
    // The profile loaded earlier is dropped with the failure, not kept behind the error.
    EXPECT_FALSE(f.holder->state().profile);
    EXPECT_EQ(f.holder->state().errorText, QStringLiteral("网络正在加载请稍后"));

    f.repository->profileFailure = nullptr;
    runTask(f.holder->refresh());
    EXPECT_EQ(f.holder->state().body, PublicUserProfileViewState::Body::content);
}

TEST(PublicUserProfileViewModelTest, ACreatorGoesToTheCreatorPage)
{
    ProfileHolderFixture f;
    // Set before load, because the repository hands out a copy of the profile and a later change
    // would not reach the holder.
    f.repository->profile.creatorId = 15;
    runTask(f.holder->load());
    EXPECT_EQ(f.holder->creatorLocation(false), QStringLiteral("/creators/15"));
    // The chat parameter carries the id of the profile's user, 7, while the path uses the creator
    // id, 15.
    EXPECT_EQ(f.holder->creatorLocation(true), QStringLiteral("/creators/15?chat_user_id=7"));
    ProfileHolderFixture plain;
    runTask(plain.holder->load());
    // A profile without a creator id has no creator page, so there is no location even when the
    // chat is asked for.
    EXPECT_FALSE(plain.holder->creatorLocation(true));
}

} // namespace
