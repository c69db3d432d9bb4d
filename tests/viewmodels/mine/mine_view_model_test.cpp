/*
 * Drives the profile view model through a ProviderContainer whose network client and clock are
 * test doubles, and checks the state, refresh status, current user and requests that result. Most
 * tests register a server answer, sign in to give the session an identity, and then wait with
 * settled() or runTask before reading the state. Tests about overlapping requests rebuild the
 * container around a scripted repository and choose when each read or save completes. That rebuild
 * has to come before the sign-in, because the session is held by the container. The two closing
 * tests call the refresh status controller and the error title function directly, with no
 * container.
 */
#include "viewmodels/mine/mine_view_model.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/mine/mine_account_repository_providers.h"
#include "api/mine/mine_repository.h"
#include "api/mine/mine_repository_providers.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/mine/mine_error_title.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const QString kMineGet = QStringLiteral("GET");
const QString kMineProfileReadPath = QStringLiteral("/api/v1/me");
const QString kMineProfilePath = QStringLiteral("/api/v1/me/profile");

// Builds the profile body as the server sends it. An id of 42 gives the handle "cobo_42", which
// the load test compares with the parsed profile.
Json mineProfileJson(qint64 id, qint64 version, const std::string &nickname = "小北", Json extra = Json::object())
{
    Json envelope { { "id", id }, { "cobo_handle", "cobo_" + std::to_string(id) },
        { "profile", Json { { "nickname", nickname }, { "version", version } } },
        { "auth_providers", Json::array({ "phone" }) }, { "capabilities", Json { { "can_apply_creator", true } } },
        { "statistics", Json { { "following_count", 3 } } } };
    // Extra keys replace whole top-level entries and are not merged into them. An extra "profile"
    // object, for example, would drop the nickname and version set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        envelope[it.key()] = it.value();
    return envelope;
}

// Typed counterpart of the JSON helper, for the scripted repository, which hands out parsed
// profiles. Fields not set here keep their defaults.
MineProfile mineProfile(qint64 id, qint64 version, const QString &nickname = QStringLiteral("小北"))
{
    MineProfile profile;
    profile.id = id;
    profile.profileVersion = version;
    profile.nickname = nickname;
    profile.authProviders = QStringList { QStringLiteral("phone") };
    return profile;
}

// The message in this body differs from the text the retry test expects for 500 and 504, so that
// test also shows that the server's own wording is not passed on for those statuses.
FakeResponse mineFailure(int status, qint64 code = 50000)
{
    return FakeResponse::json(status, Json { { "code", code }, { "message", "出错了" } });
}

// Returns the message of a failed state. An exception_ptr can only be inspected by rethrowing it,
// and rethrowing a null one is undefined, so call this only on a value that holds an error.
// Another exception type yields a marker text, which makes the comparison fail readably instead of
// letting the exception escape the test.
QString mineFailureText(const AsyncValue<MineProfile> &value)
{
    try {
        std::rethrow_exception(value.error());
    } catch (const ApiException &failure) {
        return failure.message();
    } catch (...) {
        return QStringLiteral("not an ApiException");
    }
}

// Answers every read and save when the test says so, to order overlapping requests exactly.
class ScriptedMineRepository final : public MineRepository, public MineAccountRepository {
public:
    // This is an ordinary function and not a coroutine, so the completer is in the list as soon as
    // the call returns. Tests can therefore check the number of reads without running the event
    // loop first.
    QCoro::Task<MineProfile> fetchDisplayProfile() override
    {
        reads.append(Completer<MineProfile>());
        return reads.last().future();
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate) override
    {
        // The update passed in is ignored; the test decides the saved profile when it completes
        // this entry.
        saves.append(Completer<MineProfile>());
        return saves.last().future();
    }
    QCoro::Task<void> blockUser(QString, QString, CancelTokenPtr) override { co_return; }

    // Entries stay in call order and are not removed, so reads[0] is the first load of the
    // container and later indexes count up across refreshes and sessions.
    QList<Completer<MineProfile>> reads;
    QList<Completer<MineProfile>> saves;
};

class MineViewModelTest : public ::testing::Test {
protected:
    // The fixture and the clock are declared before the container because the container uses the
    // client and a pointer to the clock. Members are destroyed in reverse order, so both outlive
    // it.
    NetworkClientFixture f;
    FakeClock mineClock;
    std::unique_ptr<ProviderContainer> container;
    // Null unless the container was built with makeContainer(true).
    std::shared_ptr<ScriptedMineRepository> scripted;

    void SetUp() override { makeContainer(false); }

    // Replaces the container, and with it the session and the view model of the previous one. Call
    // it before signIn(), not after.
    void makeContainer(bool withScriptedRepository)
    {
        std::vector<ProviderOverride> overrides { networkClientProvider.overrideWithValue(f.client()),
            mineClockProvider.overrideWithValue(&mineClock) };
        // One object stands behind both repository providers, so reads and saves land in the same
        // script and can be interleaved by the test.
        if (withScriptedRepository) {
            scripted = std::make_shared<ScriptedMineRepository>();
            overrides.push_back(mineRepositoryProvider.overrideWithValue(scripted));
            overrides.push_back(mineAccountRepositoryProvider.overrideWithValue(scripted));
        }
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    // Starts a new authentication on each call, so signing in the same user twice still produces a
    // new session identity and a new load. The default next step, "entry_home", lets the profile
    // load; "profile_completion" or no next step leaves it loading without a request.
    void signIn(const QString &userId, std::optional<QString> nextStep = QStringLiteral("entry_home"))
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, nextStep, QStringLiteral("r-") + userId,
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }

    // Reading the notifier also builds the view model, or rebuilds it after a session change.
    // Tests call it for that effect alone when they discard the result.
    std::shared_ptr<MineViewModel> viewModel() { return container->read(mineViewModelProvider.notifier()); }
    AsyncValue<MineProfile> state() { return container->read(mineViewModelProvider); }
    MineRefreshStatus refreshStatus() { return container->read(mineRefreshStatusProvider); }

    // Builds the view model and runs the event loop until loading ends. Use it only when a load
    // can finish: with no home session, or with a scripted read still open, the condition does not
    // become true.
    AsyncValue<MineProfile> settled()
    {
        (void)viewModel();
        runUntil([&] { return !state().isLoading(); });
        return state();
    }

    // Counts the requests logged since the last server.clear(), so tests that clear the log start
    // again from zero.
    int profileReads() const { return f.server.requestCount(kMineGet, kMineProfileReadPath); }
};

TEST_F(MineViewModelTest, LoadsOncePerSessionIdentityAndFillsTheCurrentUser)
{
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 5)));
    signIn(QStringLiteral("42"));

    const AsyncValue<MineProfile> loaded = settled();
    ASSERT_TRUE(loaded.hasValue()) << loaded.errorMessage().toStdString();
    EXPECT_EQ(loaded.value().id, 42);
    EXPECT_EQ(loaded.value().coboId, QStringLiteral("cobo_42"));
    // The current user is filled from the profile separately from the state, so the test waits for
    // it before dereferencing the optional.
    runUntil([&] { return container->read(qnCurrentUserProvider).has_value(); });
    const QNUser user = *container->read(qnCurrentUserProvider);
    EXPECT_EQ(user.id, QStringLiteral("42"));
    EXPECT_EQ(user.nickname, QStringLiteral("小北"));
    EXPECT_EQ(user.profileVersion, 5);
    EXPECT_TRUE(user.capabilities.canApplyCreator);

    // Reading again and a rebuild for an unrelated reason do not reload; only a new identity does.
    (void)viewModel();
    // Running the queued events gives an unwanted reload the chance to reach the server; without
    // this, the count of one would prove little.
    drainEvents();
    EXPECT_EQ(profileReads(), 1);
    // The answer is swapped before the sign-in so that the load for the new identity receives
    // account 43 and not the earlier body.
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(43, 1, "阿南")));
    signIn(QStringLiteral("43"));
    EXPECT_FALSE(state().hasValue()) << "another account never sees the previous profile";
    EXPECT_EQ(settled().value().nickname, QStringLiteral("阿南"));
    EXPECT_EQ(profileReads(), 2);
}

TEST_F(MineViewModelTest, StaysLoadingWithoutARequestWhileSignedOutOrOnboarding)
{
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 1)));
    (void)viewModel();
    // With nobody signed in, the refresh has to return by itself; if it waited for a session,
    // runTask would not finish.
    runTask(viewModel()->refresh());
    signIn(QStringLiteral("42"), QStringLiteral("profile_completion"));
    (void)viewModel();
    runTask(viewModel()->refresh());
    // Lets any late work run before the request log is checked, since a request sent after the
    // check would go unnoticed.
    testsupport::runUntilSettled();
    EXPECT_TRUE(state().isLoading());
    EXPECT_TRUE(f.server.requests().isEmpty()) << "neither the profile nor the membership is read";

    // The user id is unchanged, and only the next step now allows loading. The answer registered
    // at the top of the test is used here for the first time.
    signIn(QStringLiteral("42"));
    EXPECT_EQ(settled().value().id, 42);
}

TEST_F(MineViewModelTest, RetriesATransientFirstFailureOnceAfter300Milliseconds)
{
    // One row of the retry table: the answers are served in order, and reads is the number of
    // requests expected for the whole load.
    struct Case {
        const char *name;
        QList<FakeResponse> answers;
        int reads;
        QString outcome; // the nickname shown, or the error's message
    };
    const FakeResponse ok = FakeResponse::envelope(mineProfileJson(42, 1));
    // A refusal with HTTP status 200: the error lies in the code of the body, so it must count as
    // a business error and not be retried.
    const FakeResponse refused = FakeResponse::json(200, Json { { "code", 40001 }, { "message", "账号状态异常" } });
    const QString unavailable = QStringLiteral("服务器暂时不可用，请稍后重试");
    // Each row ends with a success that should be reached only after an allowed retry. In "504
    // twice" the third answer is that success: a second retry would give three reads and the
    // nickname 小北, where the row expects two reads and the error text.
    const std::vector<Case> cases {
        { "503 then success", { mineFailure(503), ok }, 2, QStringLiteral("小北") },
        { "504 twice", { mineFailure(504), mineFailure(504), ok }, 2, unavailable },
        { "500 is not transient", { mineFailure(500), ok }, 1, unavailable },
        { "business error", { refused, ok }, 1, QStringLiteral("账号状态异常") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the request log so that the expected reads count for this case alone.
        f.server.clear();
        // The handler stays registered on the server after this iteration ends, so it owns its
        // counter and a copy of the answers instead of referring to loop variables.
        auto served = std::make_shared<int>(0);
        const QList<FakeResponse> answers = c.answers;
        f.server.on(kMineGet, kMineProfileReadPath,
            [answers, served](const RecordedRequest &) { return answers[(*served)++]; });
        // The same user signs in for each case; the new authentication is what discards the
        // previous outcome and starts a fresh load.
        signIn(QStringLiteral("42"));
        (void)viewModel();
        // Rows with two reads go through the retry wait. The timer must be pending before the
        // clock moves, or the advance would pass before the wait began. At 299 ms there is still
        // one read, and the last millisecond reaches 300 and releases the second.
        if (c.reads == 2) {
            runUntil([&] { return mineClock.pendingTimerCount() == 1; });
            mineClock.advance(299ms);
            drainEvents();
            EXPECT_EQ(profileReads(), 1);
            mineClock.advance(1ms);
        }
        const AsyncValue<MineProfile> outcome = settled();
        EXPECT_EQ(profileReads(), c.reads);
        // Compares the nickname on success and the error message on failure, so one column covers
        // both outcomes.
        EXPECT_EQ(outcome.hasValue() ? outcome.value().nickname : mineFailureText(outcome), c.outcome);
        if (outcome.hasError()) {
            EXPECT_EQ(mineErrorTitle(outcome.error()), QStringLiteral("个人资料暂时没有加载出来"));
        }
    }
}

TEST_F(MineViewModelTest, AProfileOfAnotherAccountIsNeverShown)
{
    // The server answers with account 7 while the session belongs to 42. With nothing shown yet,
    // the mismatch becomes an error, and the current user stays empty.
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(7, 1)));
    signIn(QStringLiteral("42"));
    const AsyncValue<MineProfile> first = settled();
    EXPECT_FALSE(first.hasValue());
    EXPECT_EQ(mineFailureText(first), QStringLiteral("个人资料账号不匹配，请重新加载"));
    EXPECT_FALSE(container->read(qnCurrentUserProvider).has_value());

    // A refresh that returns the right account replaces the error with a value.
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 1)));
    runTask(viewModel()->refresh());
    EXPECT_EQ(state().value().id, 42);
    // Now a matching profile is on screen, so the same mismatch is treated as a failed refresh:
    // account 42 stays and only the refresh status reports it.
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(7, 2)));
    runTask(viewModel()->refresh());
    EXPECT_EQ(state().value().id, 42);
    EXPECT_FALSE(state().hasError());
    EXPECT_EQ(refreshStatus().failureMessage, QStringLiteral("刷新失败，当前展示上次内容"));
}

TEST_F(MineViewModelTest, RefreshKeepsTheShownProfileOnFailureAndTheNewerVersionOnRace)
{
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 5)));
    signIn(QStringLiteral("42"));
    ASSERT_TRUE(settled().hasValue());

    // An older version of the same profile does not replace the shown one.
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 4, "旧名字")));
    runTask(viewModel()->refresh());
    EXPECT_EQ(state().value().nickname, QStringLiteral("小北"));
    // Discarding version 4 in favour of the shown version 5 still counts as a successful refresh,
    // so no failure message appears.
    EXPECT_EQ(refreshStatus(), MineRefreshStatus {});

    // The same 503 serves a background refresh, marked by true, and then a foreground one; only
    // the second sets a message. The fake clock is not advanced, so neither refresh may wait for
    // the 300 ms retry timer used by the first load.
    f.server.on(kMineGet, kMineProfileReadPath, mineFailure(503));
    runTask(viewModel()->refresh(true));
    EXPECT_EQ(state().value().profileVersion, 5);
    EXPECT_EQ(refreshStatus(), MineRefreshStatus {}) << "a background failure says nothing";
    runTask(viewModel()->refresh());
    // A failed refresh is reported through the refresh status alone; the state itself keeps its
    // value and takes on no error.
    EXPECT_TRUE(state().hasValue() && !state().hasError());
    EXPECT_EQ(refreshStatus().failureMessage, QStringLiteral("刷新失败，当前展示上次内容"));
    EXPECT_FALSE(refreshStatus().isRefreshing);

    // A foreground refresh while one runs only waits for the membership refresh.
    FakeResponse slow = FakeResponse::envelope(mineProfileJson(42, 6, "新名字"));
    // The delay keeps the first refresh open long enough for the second call to overlap it.
    slow.delayMs = 200;
    f.server.on(kMineGet, kMineProfileReadPath, slow);
    // Clearing drops the logged requests but keeps the slow answer registered just before, which
    // the refresh below still receives.
    f.server.clear();
    // The refresh begins during the call, before the task is awaited, so the status can be checked
    // on the next line. Starting it also removes the message left by the earlier failure.
    auto first = viewModel()->refresh();
    EXPECT_TRUE(refreshStatus().isRefreshing);
    EXPECT_FALSE(refreshStatus().failureMessage.has_value());
    runTask(viewModel()->refresh());
    // One request for two refreshes: the second call returned without reading the profile again.
    EXPECT_EQ(profileReads(), 1);
    runTask(std::move(first));
    EXPECT_EQ(state().value().nickname, QStringLiteral("新名字"));
    EXPECT_EQ(refreshStatus(), MineRefreshStatus {});
}

TEST_F(MineViewModelTest, SavingSendsTheVersionedPatchAndPublishesTheAnswer)
{
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 7)));
    signIn(QStringLiteral("42"));
    ASSERT_TRUE(settled().hasValue());
    f.server.on(QStringLiteral("PATCH"), kMineProfilePath, FakeResponse::envelope(mineProfileJson(42, 8, "新名字")));

    // The nickname has spaces around it, the bio is only spaces and the gender is left unset, to
    // cover the three ways a field is prepared for sending.
    MineProfileUpdate update;
    update.nickname = QStringLiteral("  新名字 ");
    update.bio = QStringLiteral("   ");
    update.birthday = QStringLiteral("1999-02-03");
    update.regionProvinceCode = QStringLiteral("11");
    update.expectedProfileVersion = 7;
    runTask(viewModel()->updateProfileDetails(update));

    // The save has to be the last request in the log; a profile read sent after it would make the
    // method check fail.
    const RecordedRequest sent = f.server.requests().last();
    EXPECT_EQ(sent.method, QStringLiteral("PATCH"));
    // The expected version travels in the header, in quotes, and does not appear in the body.
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"7\""));
    ASSERT_TRUE(sent.json.has_value());
    // The whole text is compared, so key order matters too. The nickname is trimmed, the blank bio
    // becomes an empty string, and the unset gender is sent as null instead of being left out.
    EXPECT_EQ(sent.json->dump(),
        R"({"nickname":"新名字","bio":"","gender":null,"birthday":"1999-02-03","region_province_code":"11"})");
    EXPECT_EQ(state().value().nickname, QStringLiteral("新名字"));
    // The current user follows the published profile separately, so wait for version 8 before
    // checking the name.
    runUntil([&] { return container->read(qnCurrentUserProvider)->profileVersion == 8; });
    EXPECT_EQ(container->read(qnCurrentUserProvider)->nickname, QStringLiteral("新名字"));

    // A refused save keeps the shown profile inside the error and reaches the caller.
    f.server.on(QStringLiteral("PATCH"), kMineProfilePath,
        FakeResponse::json(200, Json { { "code", 40904 }, { "message", "资料已被修改" } }));
    // The save must throw to its caller as well as change the state. Without an exception the
    // ADD_FAILURE line is reached, and an exception of another type leaves the test and fails it.
    try {
        runTask(viewModel()->updateProfileDetails(update));
        ADD_FAILURE() << "the refusal must be rethrown";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("资料已被修改"));
    }
    // The state holds an error and a value at once: version 8, published by the earlier save, can
    // still be read.
    EXPECT_TRUE(state().hasError());
    EXPECT_EQ(state().value().profileVersion, 8);

    // A saved profile of another account is not shown, and the save does not leave the state loading.
    f.server.on(QStringLiteral("PATCH"), kMineProfilePath, FakeResponse::envelope(mineProfileJson(7, 9, "别人")));
    // The call returns normally although its result is dropped. The answer has the higher version
    // 9, but id 7 does not match session 42, so the account check outweighs the version.
    runTask(viewModel()->updateProfileDetails(update));
    EXPECT_FALSE(state().isLoading());
    EXPECT_EQ(state().value().nickname, QStringLiteral("新名字"));
    EXPECT_EQ(container->read(qnCurrentUserProvider)->profileVersion, 8);
}

TEST_F(MineViewModelTest, APublishedSaveMakesTheRefreshInFlightStale)
{
    makeContainer(true);
    signIn(QStringLiteral("42"));
    (void)viewModel();
    // The first read is issued asynchronously, so wait until its completer exists before indexing
    // the list.
    runUntil([&] { return scripted->reads.size() == 1; });
    scripted->reads[0].complete(mineProfile(42, 3));
    ASSERT_TRUE(settled().hasValue());

    // The order matters: the refresh must already be in flight when the save is published. Both
    // calls reach the repository at once, which the two size checks confirm before the completers
    // are used.
    auto refreshing = viewModel()->refresh();
    auto saving = viewModel()->updateProfileDetails(MineProfileUpdate {});
    ASSERT_EQ(scripted->reads.size(), 2);
    ASSERT_EQ(scripted->saves.size(), 1);
    scripted->saves[0].complete(mineProfile(42, 4, QStringLiteral("保存后")));
    runTask(std::move(saving));
    // The refresh answers with version 9, above the saved version 4, and is still dropped. What
    // counts is that a save was published after this refresh began, not which version is higher.
    scripted->reads[1].complete(mineProfile(42, 9, QStringLiteral("刷新结果")));
    runTask(std::move(refreshing));
    EXPECT_EQ(state().value().nickname, QStringLiteral("保存后"));
    // Dropping an overtaken refresh is not a failure, so the flag is cleared and no message is
    // left.
    EXPECT_EQ(refreshStatus(), MineRefreshStatus {});

    // A build overtaken by a refresh answers with the refresh's profile.
    container->invalidate(mineViewModelProvider);
    (void)viewModel();
    // The rebuild issues the third read, index 2. The refresh called next issues index 3, which is
    // completed first so that the build finishes last.
    ASSERT_EQ(scripted->reads.size(), 3);
    auto later = viewModel()->refresh(true);
    scripted->reads[3].complete(mineProfile(42, 10, QStringLiteral("较新")));
    runTask(std::move(later));
    scripted->reads[2].complete(mineProfile(42, 5, QStringLiteral("较旧")));
    // The future of the build gives the refreshed profile, version 10, and not the version 5 its
    // own read returned, so code awaiting it agrees with the state.
    EXPECT_EQ(runTask(viewModel()->future()).nickname, QStringLiteral("较新"));
    EXPECT_EQ(state().value().nickname, QStringLiteral("较新"));
}

TEST_F(MineViewModelTest, ResultsOfAnOlderSessionAreDropped)
{
    makeContainer(true);
    signIn(QStringLiteral("42"));
    (void)viewModel();
    runUntil([&] { return scripted->reads.size() == 1; });
    // The session changes while the read for account 42 is open; reading the view model again
    // starts a second read for 43.
    signIn(QStringLiteral("43"));
    (void)viewModel();
    ASSERT_EQ(scripted->reads.size(), 2);
    // The answer for the ended session arrives first. After the queued events have run, the state
    // must still be loading, because only the second read belongs to account 43.
    scripted->reads[0].complete(mineProfile(42, 1));
    drainEvents();
    EXPECT_TRUE(state().isLoading());
    scripted->reads[1].complete(mineProfile(43, 1));
    EXPECT_EQ(settled().value().id, 43);

    // A save answered after a sign-out changes nothing.
    auto saving = viewModel()->updateProfileDetails(MineProfileUpdate {});
    // Changes the session to one without a next step while the save is open. No profile loads for
    // it, so the state is expected to stay loading and empty.
    signIn(QStringLiteral("44"), std::nullopt);
    (void)viewModel();
    scripted->saves[0].complete(mineProfile(43, 2));
    runTask(std::move(saving));
    EXPECT_TRUE(state().isLoading());
    EXPECT_FALSE(state().hasValue());
    // Version 1 comes from the load of account 43; a 2 here would mean the late save had reached
    // the current user.
    EXPECT_EQ(container->read(qnCurrentUserProvider)->profileVersion, 1);
}

TEST_F(MineViewModelTest, ConfirmedBindingsCoboIdAndCreatorApplicationPatchTheShownProfile)
{
    f.server.on(kMineGet, kMineProfileReadPath, FakeResponse::envelope(mineProfileJson(42, 2)));
    signIn(QStringLiteral("42"));
    ASSERT_TRUE(settled().hasValue());
    // The identity is captured while the profile is shown and passed along with each confirmed
    // change, so a change confirmed for an earlier session can be recognised.
    const SessionIdentity key = container->read(mineSessionKeyProvider);

    viewModel()->applyConfirmedProviderBinding(QStringLiteral("wechat"), key);
    EXPECT_EQ(state().value().authProviders, (QStringList { QStringLiteral("phone"), QStringLiteral("wechat") }));
    // The server repeats version 2 with "phone" alone. A refresh in the same session must keep the
    // binding already confirmed.
    runTask(viewModel()->refresh());
    EXPECT_EQ(state().value().authProviders, (QStringList { QStringLiteral("phone"), QStringLiteral("wechat") }))
        << "the server's answer does not list the new binding yet";

    viewModel()->applyCoboId(QStringLiteral("new_handle"), 3, key);
    EXPECT_EQ(state().value().coboId, QStringLiteral("new_handle"));
    EXPECT_EQ(state().value().profileVersion, 3);
    // Going back one generation makes an identity from an earlier session of the same user. The
    // handle is ignored even though its version 4 is newer than the shown 3.
    SessionIdentity older = key;
    older.generation -= 1;
    viewModel()->applyCoboId(QStringLiteral("stale"), 4, older);
    EXPECT_EQ(state().value().coboId, QStringLiteral("new_handle"));

    // Remembers the count so that the check below shows the application is applied locally,
    // without another read.
    const int reads = profileReads();
    MineCreatorApplication application;
    application.status = QStringLiteral("pending");
    application.id = QStringLiteral("app-1");
    viewModel()->applyCreatorApplication(application);
    // The loaded profile allowed an application; one that is pending turns that off.
    EXPECT_FALSE(state().value().capabilities.canApplyCreator);
    EXPECT_EQ(state().value().creatorApplication.status, QStringLiteral("pending"));
    EXPECT_EQ(profileReads(), reads);

    // The same user signs in afresh, so the locally added binding is gone and the list is again
    // what the server sent.
    signIn(QStringLiteral("42"));
    EXPECT_EQ(settled().value().authProviders, (QStringList { QStringLiteral("phone") }));
}

TEST(MineRefreshStatusControllerTest, EachStepSetsItsFlagAndMessage)
{
    MineRefreshStatusController controller;
    const QString failed = QStringLiteral("刷新失败，当前展示上次内容");
    controller.start();
    EXPECT_EQ(controller.state(), (MineRefreshStatus { true, std::nullopt }));
    controller.fail();
    EXPECT_EQ(controller.state(), (MineRefreshStatus { false, failed }));
    // The message has to survive finish(), so that a refresh can always end with it, even after a
    // failure. The next start() is what clears the message.
    controller.finish();
    EXPECT_EQ(controller.state(), (MineRefreshStatus { false, failed })) << "finish keeps the message";
    controller.start();
    controller.finish();
    EXPECT_EQ(controller.state(), (MineRefreshStatus { false, std::nullopt }));
    controller.fail();
    // Unlike finish(), a success also removes an earlier failure message and returns the status to
    // its default.
    controller.succeed();
    EXPECT_EQ(controller.state(), MineRefreshStatus {});
}

TEST(MineErrorTitleTest, EachFailureKindHasItsTitle)
{
    // Connection, timeout and unauthorized errors have titles of their own. Server errors,
    // business errors and exceptions that are not an ApiException share the general one. The
    // message "x" must not show up in a title.
    const std::vector<std::pair<std::exception_ptr, QString>> cases {
        { std::make_exception_ptr(ApiException(ApiExceptionType::connection, QStringLiteral("x"))),
            QStringLiteral("网络似乎有些波动") },
        { std::make_exception_ptr(ApiException(ApiExceptionType::timeout, QStringLiteral("x"))),
            QStringLiteral("个人资料加载得有点慢") },
        { std::make_exception_ptr(ApiException(ApiExceptionType::unauthorized, QStringLiteral("x"))),
            QStringLiteral("登录状态已失效") },
        { std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("x"), {}, {}, 503)),
            QStringLiteral("个人资料暂时没有加载出来") },
        { std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("x"))),
            QStringLiteral("个人资料暂时没有加载出来") },
        { std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("个人资料暂时没有加载出来") },
    };
    for (const auto &[error, title] : cases)
        EXPECT_EQ(mineErrorTitle(error), title);
}

} // namespace
