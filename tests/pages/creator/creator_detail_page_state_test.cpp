/*
 * Exercises the creator page's state holder without any widgets, against a fake server. The
 * fixture gives the holder a recording navigator, a toast hook and a recording URL launcher, so
 * each test acts on the holder and then compares its snapshot, the recorded effects or the
 * server's request counts. Tests install their answers first, then open the holder, and replace an
 * answer later when a following request should behave differently. Pushed pages stay suspended
 * until a test completes them, which lets it act while a page is still open.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "utils/route_navigator.h"
#include "viewmodels/creator/creator_detail_page_state.h"
#include "viewmodels/creator/creator_detail_providers.h"
#include "viewmodels/creator/creator_detail_view_model.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Records the pushed locations; each page stays open until the test closes it.
class CreatorRecordingNavigator final : public RouteNavigator {
public:
    // The completer's copies must share one completion: the coroutine waits on the local one,
    // while a test finishes it through the stored copy. The location is recorded before the first
    // suspension, so it can be checked while the page is open.
    QCoro::Task<QVariant> push(QString location, QVariant) override
    {
        pushed.append(location);
        Completer<QVariant> closed;
        open = closed;
        opened.append(closed);
        co_return co_await closed.future();
    }

    // Pages still open at the end close, so no push stays suspended.
    ~CreatorRecordingNavigator() override
    {
        for (Completer<QVariant> &page : opened) {
            // Pages a test has already closed are skipped, so no completer is completed twice.
            if (!page.isCompleted())
                page.complete(QVariant());
        }
        // Gives the resumed pushes a turn to run to their end while this object's members, and the
        // fixture members declared before it, still exist.
        drainEvents();
    }

    QStringList pushed;
    // The page pushed last; a new push overwrites it, so an earlier page can then be reached only
    // through the list below.
    Completer<QVariant> open;
    QList<Completer<QVariant>> opened;
};

// Keys in the extra object are added to the base detail or replace it. The merge is shallow: a
// nested object replaces the old value as a whole, and an "id" passed here would take the place of
// 9.
Json creatorPageDetail(Json extra = Json::object())
{
    Json detail { { "id", 9 }, { "display_name", "阿岚" }, { "follower_count", 3 }, { "comment_presentation", "v2" } };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        detail[it.key()] = it.value();
    return detail;
}

class CreatorDetailPageStateTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // The persistence reads the store through a lambda on this fixture and uses the network
    // fixture's clock, so both are declared before it.
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, f.clock) };
    // Kept under its concrete type so tests can read the launched addresses and switch acceptance
    // off, while the container gets the same object as the interface.
    std::shared_ptr<RecordingUrlLauncher> launcher = std::make_shared<RecordingUrlLauncher>();
    // Holds a plain pointer to the manager, which therefore has to be declared earlier so that it
    // is destroyed later.
    ProviderContainer container { {
        networkClientProvider.overrideWithValue(f.client()),
        qnUserManagerProvider.overrideWithValue(&manager),
        externalUrlLauncherProvider.overrideWithValue(std::shared_ptr<ExternalUrlLauncher>(launcher)),
    } };
    CreatorRecordingNavigator navigator;
    QStringList toasts;

    // Both tokens derive from the id: "42" gives "a-42" and "r-42". A second call with another id
    // thus changes the tokens along with the user, as an account switch does.
    void signIn(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .userId = userId });
    }

    void SetUp() override { signIn(QStringLiteral("42")); }

    // Installs the detail, an empty post list and an empty answer for paths under any community.
    // Tests override one of these by registering the same path again afterwards.
    void serve(Json detail)
    {
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), FakeResponse::envelope(detail));
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9/posts"),
            FakeResponse::envelope(Json { { "items", Json::array() }, { "comment_presentation", "v2" } }));
        f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/"),
            always(FakeResponse::envelope(Json { { "items", Json::array() }, { "comment_presentation", "v2" } })));
    }

    // Returns once the body has left loading, which an error satisfies as well as content. The
    // view model may still be reading then, so a test that depends on the finished read also waits
    // for its loading flag.
    std::unique_ptr<CreatorDetailPageState> open(std::optional<qint64> chatUserId = std::nullopt)
    {
        CreatorDetailPageState::Hooks hooks;
        hooks.navigator = [this] { return &navigator; };
        hooks.toast = [this](const QString &message) { toasts.append(message); };
        auto state = std::make_unique<CreatorDetailPageState>(container, CreatorDetailPageArgs { 9, chatUserId }, hooks);
        runUntil([&] { return state->snapshot().body != CreatorDetailPageSnapshot::Body::loading; });
        return state;
    }
};

TEST_F(CreatorDetailPageStateTest, OwnerAndFriendActionRules)
{
    struct Case {
        const char *name;
        Json extra;
        std::optional<qint64> chatUserId;
        std::optional<QString> currentCreatorId;
        bool owner;
        bool friendActions;
        std::optional<qint64> usedUserId;
    };
    // Ownership beats friend actions but leaves the user id alone: in the fourth row the snapshot
    // still reports 77 while the actions are off. The last row guards against a loose comparison,
    // since creator "90" begins with the 9 of this page.
    const std::vector<Case> cases {
        { "the detail's user id wins", Json { { "user_id", 77 } }, 88, std::nullopt, false, true, 77 },
        { "the opener's id without one", Json::object(), 88, std::nullopt, false, true, 88 },
        { "no user id at all", Json::object(), std::nullopt, std::nullopt, false, false, std::nullopt },
        { "the server says owner", Json { { "user_id", 77 }, { "is_owner", true } }, 88, std::nullopt, true, false, 77 },
        { "the signed-in creator's own page", Json { { "user_id", 77 } }, 88, QStringLiteral("9"), true, false, 77 },
        { "another creator id", Json { { "user_id", 77 } }, 88, QStringLiteral("90"), false, true, 77 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.server.clearHandlers();
        serve(creatorPageDetail(c.extra));
        QNUser user;
        user.id = QStringLiteral("42");
        user.status = QStringLiteral("normal");
        // Written in each round, even when empty, so a creator id cached by an earlier row does
        // not make a later one look like the owner.
        user.creatorId = c.currentCreatorId;
        user.profileVersion = 1;
        runTask(manager.cacheLoginUser(user));
        // The rows share one container, which could otherwise keep the previous row's detail for
        // creator 9. It has to follow the new handlers, or the fresh read could still get the old
        // answer.
        container.invalidate(creatorPublicDetailProvider(9));
        const auto state = open(c.chatUserId);
        runUntil([&] { return !state->viewModel()->state().isLoading(); });
        const CreatorDetailPageSnapshot &snapshot = state->snapshot();
        ASSERT_EQ(snapshot.body, CreatorDetailPageSnapshot::Body::content);
        EXPECT_EQ(snapshot.isOwner, c.owner);
        EXPECT_EQ(snapshot.friendActions, c.friendActions);
        EXPECT_EQ(snapshot.chatUserId, c.usedUserId);
    }
}

TEST_F(CreatorDetailPageStateTest, FailedFollowJoinAndRefreshEachShowTheirToast)
{
    serve(creatorPageDetail(Json { { "entry_community", Json { { "id", 40 } } } }));
    const auto state = open();
    // The failing answers are installed only after the page has opened, so the first load succeeds
    // and there is content to keep.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/creators/9/entry-community-memberships"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    runTask(state->toggleFollow());
    EXPECT_FALSE(state->snapshot().shown->detail.summary.isFollowing);
    runTask(state->communityPressed());
    EXPECT_FALSE(state->snapshot().joiningCommunity);
    EXPECT_TRUE(navigator.pushed.isEmpty());

    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }));
    runTask(state->refresh());
    EXPECT_EQ(state->snapshot().body, CreatorDetailPageSnapshot::Body::content) << "the previous content stays";
    // List equality covers order and number too, so each failure has to show exactly one toast.
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(toasts,
        (QStringList { QStringLiteral("关注状态更新失败，请稍后重试"), QStringLiteral("加入社区失败，请稍后重试"),
            QStringLiteral("刷新失败，已保留原内容") }));
}

TEST_F(CreatorDetailPageStateTest, JoiningKeepsTheContentAndOpensTheJoinedCommunity)
{
    int reads = 0;
    serve(creatorPageDetail());
    // Replaces the detail answer with a counting one: the first read says not joined and each
    // later read says joined. The joined flag checked below can therefore only come from a second
    // read.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"), [&](const RecordedRequest &) {
        ++reads;
        return FakeResponse::envelope(
            creatorPageDetail(Json { { "entry_community", Json { { "id", 40 }, { "is_joined", reads > 1 } } } }));
    });
    // Community 41 differs from the detail's 40 on purpose of the check: the pushed address shows
    // which answer it was taken from. The delay keeps the request in flight long enough for the
    // joining flag to be observed.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/creators/9/entry-community-memberships"),
        FakeResponse::envelope(Json { { "community", Json { { "id", 41 }, { "is_joined", true } } } }).withDelay(50));
    const auto state = open();
    std::vector<CreatorDetailPageSnapshot::Body> bodies;
    QObject::connect(state.get(), &StateHolderBase::stateChanged, state.get(),
        [&] { bodies.push_back(state->snapshot().body); });
    // The coroutine runs at once up to its first suspension, so the flag is already up on the next
    // line although nothing has waited for the task.
    QCoro::Task<void> joining = state->communityPressed();
    EXPECT_TRUE(state->snapshot().joiningCommunity);
    runTask(std::move(joining));
    EXPECT_EQ(navigator.pushed, (QStringList { QStringLiteral("/communities/41") }));
    runUntil([&] { return !state->viewModel()->state().isLoading(); });
    EXPECT_TRUE(state->snapshot().shown->detail.entryCommunity->isJoined);
    for (const CreatorDetailPageSnapshot::Body body : bodies)
        EXPECT_EQ(body, CreatorDetailPageSnapshot::Body::content) << "the content stays while the page reads again";

    // Closes the first community page and lets its push finish, so the second press starts with no
    // page open.
    navigator.open.complete(QVariant());
    drainEvents();
    runTask(state->communityPressed());
    // No new membership answer is involved here, so the address comes from the detail, which names
    // 40.
    EXPECT_EQ(navigator.pushed.last(), QStringLiteral("/communities/40")) << "a joined community just opens";
}

TEST_F(CreatorDetailPageStateTest, OnlyWebAddressesWithAHostLeaveTheApp)
{
    serve(creatorPageDetail());
    const auto state = open();
    struct Case {
        const char *text;
        bool launched;
    };
    for (const Case &c : { Case { " https://weibo.com/alan ", true }, Case { "http://space.example/7?x=1", true },
             Case { "weibo.com/alan", false }, Case { "javascript:alert(1)", false },
             Case { "file:///etc/passwd", false }, Case { "https://", false }, Case { "marovane://user/1", false },
             Case { "", false } }) {
        SCOPED_TRACE(c.text);
        // One holder serves all the rows, so the records of the previous row are dropped before
        // the next call.
        launcher->launched.clear();
        toasts.clear();
        state->openContact(QString::fromUtf8(c.text));
        EXPECT_EQ(launcher->launched.size(), c.launched ? 1 : 0);
        EXPECT_EQ(toasts, c.launched ? QStringList() : QStringList { QStringLiteral("无法打开链接，请稍后重试") });
    }
    launcher->accepts = false;
    toasts.clear();
    state->openContact(QStringLiteral("https://weibo.com/alan"));
    EXPECT_EQ(toasts, QStringList { QStringLiteral("无法打开链接，请稍后重试") }) << "the desktop refused it";
}

TEST_F(CreatorDetailPageStateTest, ReturningFromAPostReadsAgainWithTheContentOnScreenUnlessTheAccountChanged)
{
    serve(creatorPageDetail());
    const auto state = open();
    std::vector<CreatorDetailPageSnapshot::Body> bodies;
    QObject::connect(state.get(), &StateHolderBase::stateChanged, state.get(),
        [&] { bodies.push_back(state->snapshot().body); });
    QCoro::Task<void> opening = state->openPost(5);
    // This task can finish although no page was closed, because the tap is dropped while post 5 is
    // still open; had it pushed, it would wait for a page of its own.
    runTask(state->openPost(6));
    EXPECT_EQ(navigator.pushed, (QStringList { QStringLiteral("/posts/5") })) << "a second tap while open is ignored";
    // Counted while the post is open, so the single extra request below belongs to the return from
    // it.
    const int before = f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"));
    navigator.open.complete(QVariant());
    runTask(std::move(opening));
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9")), before + 1);
    for (const CreatorDetailPageSnapshot::Body body : bodies)
        EXPECT_EQ(body, CreatorDetailPageSnapshot::Body::content);

    opening = state->openPost(5);
    // The account changes while the post is still open, so the return happens under a different
    // user from the one who opened it.
    signIn(QStringLiteral("43"));
    const int switched = f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"));
    navigator.open.complete(QVariant());
    runTask(std::move(opening));
    drainEvents();
    // The new account's own load may fall before or after the count was taken, hence an upper
    // bound: with 2 requests at the switch, 2 or 3 pass and 4 fails.
    EXPECT_LE(f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9")), switched + 1)
        << "no reload of the old page beyond the new account's own load";
}

TEST_F(CreatorDetailPageStateTest, APreviewDraftIsShownWithoutFriendActionsAndIsNotReadAgainAfterAPost)
{
    serve(creatorPageDetail(Json { { "user_id", 77 }, { "entry_community", Json { { "id", 40 } } } }));
    const auto state = open(88);
    runUntil([&] { return !state->viewModel()->state().isLoading(); });
    // Makes sure the actions were on beforehand, so that their absence below is the draft's doing.
    ASSERT_TRUE(state->snapshot().friendActions);

    CreatorHomepagePreviewDraft draft;
    draft.coverUrl = QStringLiteral("https://img.example/new-cover.png");
    state->setPreviewDraft(draft);
    const CreatorDetailPageSnapshot &snapshot = state->snapshot();
    EXPECT_FALSE(snapshot.friendActions);
    EXPECT_EQ(snapshot.shown->detail.summary.coverUrl, QStringLiteral("https://img.example/new-cover.png"));
    EXPECT_FALSE(snapshot.shown->detail.entryCommunity.has_value()) << "the draft has no entry community";

    const int before = f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"));
    QCoro::Task<void> opening = state->openPost(5);
    navigator.open.complete(QVariant());
    runTask(std::move(opening));
    // Gives a stray reload the chance to reach the server before the count is compared.
    drainEvents();
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9")), before);
}

} // namespace
