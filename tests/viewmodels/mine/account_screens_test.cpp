/*
 * Tests the account screens of the signed-in user: changing the password, cancelling the account,
 * unblocking and blocking users, post visibility and contact discovery. The view models run on a
 * real provider container whose network client talks to a fake server, so a test registers
 * answers, acts, and then checks both the state shown and the requests sent. Input checks are
 * expected to stop a request before it leaves. Failures are expected to keep what was shown
 * before, and repeated writes to carry different idempotency keys.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/friends/relationship_change.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"
#include "viewmodels/mine/add_blocked_user_view_model.h"
#include "viewmodels/mine/blocked_users_view_model.h"
#include "viewmodels/mine/cancel_account_view_model.h"
#include "viewmodels/mine/change_password_view_model.h"
#include "viewmodels/mine/mine_account_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kPasswordPath = QStringLiteral("/api/v1/me/password");
const QString kCancellationPath = QStringLiteral("/api/v1/me/account-cancellations");
const QString kBlockedPath = QStringLiteral("/api/v1/me/blocked_users");
const QString kPrivacyPath = QStringLiteral("/api/v1/me/privacy-settings");

// A 400 answer in the server's envelope. Its message is meant for the user, so tests can check
// that it reaches the screen word for word.
FakeResponse refusal(const char *message)
{
    return FakeResponse::json(400, Json { { "code", 40001 }, { "message", message }, { "data", nullptr } });
}

class AccountScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session has to exist before a test builds its view model. It is not persisted, so
        // nothing of it carries over to the next test.
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        drainEvents();
    }

    // Filters by method and path, so a count is not disturbed by the other requests a screen
    // makes, such as the load before a save. The result keeps the order in which they were sent.
    [[nodiscard]] QList<RecordedRequest> sent(const QString &method, const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests())
            if (request.method == method && request.path == path)
                out << request;
        return out;
    }

    // Must stay above container: the container's initializer calls net.client(), and members are
    // built in the order of declaration and destroyed in reverse.
    NetworkClientFixture net;
    ProviderContainer container { {
        initialIntroGuideVersionProvider.overrideWithValue(1),
        networkClientProvider.overrideWithValue(net.client()),
    } };
};

TEST_F(AccountScreensTest, PasswordRulesRunInOrderBeforeAnythingIsSent)
{
    ChangePasswordViewModel model(container);
    // Each row passes the checks before the one it names. A single space counts as a current
    // password, so the second row gets past the first check; its new password breaks the rule and
    // also differs from the confirmation "x", and the rule's message must win. "abcdefg1"
    // satisfies the rule, which leaves the mismatch as the last check.
    const struct {
        const char *name;
        QString current, next, confirmation;
        const char16_t *error;
    } cases[] = {
        { "no current password", QString(), QStringLiteral("abcdefg1"), QStringLiteral("abcdefg1"), ChangePasswordViewModel::kMissingCurrent },
        { "rule beats mismatch", QStringLiteral(" "), QStringLiteral("abcdefgh"), QStringLiteral("x"), ChangePasswordViewModel::kRuleFailed },
        { "mismatch", QStringLiteral(" "), QStringLiteral("abcdefg1"), QStringLiteral("abcdefg2"), ChangePasswordViewModel::kMismatch },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(runTask(model.submit(row.current, row.next, row.confirmation)));
        EXPECT_EQ(model.state().error, QString::fromUtf16(row.error));
    }
    // Looks at every request and not just the password path: the three rows were refused locally.
    EXPECT_TRUE(net.server.requests().isEmpty());

    // The input is valid now, so the request goes out and the server's own message becomes the
    // error. The submitting flag has to fall back after the refusal, or the form would stay
    // locked.
    net.server.on(QStringLiteral("PUT"), kPasswordPath, refusal("当前密码不正确"));
    EXPECT_FALSE(runTask(model.submit(QStringLiteral(" "), QStringLiteral("abcdefg1"), QStringLiteral("abcdefg1"))));
    EXPECT_EQ(model.state().error, QStringLiteral("当前密码不正确"));
    EXPECT_FALSE(model.state().submitting);
    net.server.on(QStringLiteral("PUT"), kPasswordPath, FakeResponse::envelope(nullptr));
    // A screen opened anew: the first one's double-tap guard stays out of the way.
    ChangePasswordViewModel again(container);
    EXPECT_TRUE(runTask(again.submit(QStringLiteral(" "), QStringLiteral("abcdefg1"), QStringLiteral("abcdefg1"))));
    ASSERT_EQ(sent(QStringLiteral("PUT"), kPasswordPath).size(), 2);
    // The password is sent exactly as typed; trimming it would turn " " into an empty string and
    // lock out a user whose password has spaces at its ends.
    EXPECT_EQ(sent(QStringLiteral("PUT"), kPasswordPath).last().json->value("old_password", std::string()), " ");
}

TEST_F(AccountScreensTest, CancellationNeedsConsentAndAPasswordAndSendsTheReasonTrimmed)
{
    net.server.on(QStringLiteral("POST"), kCancellationPath, FakeResponse::envelope(nullptr));
    CancelAccountViewModel model(container);
    // A password is given here, so the missing consent alone is what holds the request back.
    EXPECT_FALSE(runTask(model.submit(QStringLiteral("secret"), QString())));
    EXPECT_TRUE(net.server.requests().isEmpty()) << "nothing without consent";
    model.setConsented(true);
    // Consent is given but the password is empty. That this sends nothing either is shown further
    // down, where a single request is counted after the successful submit.
    EXPECT_FALSE(runTask(model.submit(QString(), QStringLiteral("原因"))));
    EXPECT_EQ(model.state().error, QString::fromUtf16(CancelAccountViewModel::kMissingPassword));
    // The password of one space is kept as it is, while the reason loses the spaces around it.
    EXPECT_TRUE(runTask(model.submit(QStringLiteral(" "), QStringLiteral("  不再使用  "))));
    const QList<RecordedRequest> requests = sent(QStringLiteral("POST"), kCancellationPath);
    ASSERT_EQ(requests.size(), 1);
    // Comparing the whole body as text pins the field names and their order and shows that no
    // further field is sent.
    EXPECT_EQ(requests[0].json->dump(),
        R"({"verification_method":"password","password":" ","reason_code":"user_initiated","reason_note":"不再使用"})");
    // The error left by the empty password is gone after the success.
    EXPECT_FALSE(model.state().error);
}

TEST_F(AccountScreensTest, AFailedUnblockKeepsTheRowAndSaysSoWhileASuccessfulOneRemovesIt)
{
    // User 9 comes twice on the same page, so three rows from the server must become two in the
    // store. The empty next_cursor contradicts has_more on purpose.
    net.server.on(QStringLiteral("GET"), kBlockedPath,
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "blocked_user_id", "9" }, { "nickname", "阿九" } },
                                              Json { { "blocked_user_id", "9" }, { "nickname", "阿九" } },
                                              Json { { "blocked_user_id", "10" }, { "nickname", "小十" } } }) },
            { "next_cursor", "" }, { "has_more", true } }));
    BlockedUsersViewModel model(container);
    model.store()->start();
    // start() returns before the page has arrived, so the test waits for the rows themselves.
    runUntil([&] { return model.store()->count() == 2; });
    EXPECT_FALSE(model.store()->nextCursor()) << "has_more without a cursor ends the list";

    const QString path = QStringLiteral("/api/v1/users/9/block");
    // The row may leave the list only after the server has agreed: this 500 has to leave both rows
    // in place and raise one toast.
    net.server.on(QStringLiteral("DELETE"), path, FakeResponse::json(500, Json { { "message", "boom" } }));
    const MineBlockedUser nine { QStringLiteral("9"), QStringLiteral("阿九"), std::nullopt };
    EXPECT_FALSE(runTask(model.unblock(nine)));
    EXPECT_EQ(model.store()->count(), 2);
    EXPECT_FALSE(model.state().toast.isEmpty());
    EXPECT_EQ(model.state().toastSerial, 1u);

    net.server.on(QStringLiteral("DELETE"), path, FakeResponse::envelope(nullptr));
    EXPECT_TRUE(runTask(model.unblock(nine)));
    EXPECT_EQ(model.store()->count(), 1);
    // Checks which row is left, since a count of 1 would also fit if the wrong user had been
    // removed.
    EXPECT_EQ(pagedItem<MineBlockedUser>(*model.store(), 0)->blockedUserId, QStringLiteral("10"));
    const QList<RecordedRequest> removals = sent(QStringLiteral("DELETE"), path);
    ASSERT_EQ(removals.size(), 2);
    // A retry after a failure is a new attempt with a new key; with the old key a server could
    // treat it as the request it has already answered.
    EXPECT_NE(removals[0].header("Idempotency-Key"), removals[1].header("Idempotency-Key"));
    EXPECT_FALSE(removals[0].header("Idempotency-Key").isEmpty());
}

TEST_F(AccountScreensTest, SearchingForABlockChecksTheKeywordAndEachBlockTakesAFreshKey)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_candidates"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 12 }, { "nickname", "小周" }, { "is_friend", true } } }) },
            { "next_cursor", nullptr }, { "has_more", false } }));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/users/12/block"), FakeResponse::envelope(nullptr));
    AddBlockedUserViewModel model(container);
    // Blanks alone count as an empty keyword, so the check has to work on the trimmed text.
    runTask(model.search(QStringLiteral("   ")));
    EXPECT_EQ(model.state().inputError, QString::fromUtf16(AddBlockedUserViewModel::kEmptyKeyword));
    // A keyword of 65 characters is refused as too long. Like the blank one it is stopped before a
    // request, which the check on the request list below confirms.
    runTask(model.search(QString(65, u'1')));
    EXPECT_EQ(model.state().inputError, QString::fromUtf16(AddBlockedUserViewModel::kLongKeyword));
    EXPECT_TRUE(net.server.requests().isEmpty());

    runTask(model.search(QStringLiteral(" 13800000003 ")));
    ASSERT_TRUE(model.state().results);
    ASSERT_EQ(model.state().results->size(), 1);
    // The message left by the long keyword must disappear once a search goes through.
    EXPECT_TRUE(model.state().inputError.isEmpty());
    // A copy, so it stays valid whatever the view model does to its results during the two blocks.
    const FriendCandidate candidate = model.state().results->first();
    EXPECT_TRUE(runTask(model.block(candidate)));
    // Blocking the same person again is not swallowed: it sends a second request, and pending is
    // empty once both are done.
    EXPECT_TRUE(runTask(model.block(candidate)));
    const QList<RecordedRequest> blocks = sent(QStringLiteral("PUT"), QStringLiteral("/api/v1/users/12/block"));
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_NE(blocks[0].header("Idempotency-Key"), blocks[1].header("Idempotency-Key"));
    EXPECT_TRUE(model.state().pending.isEmpty());
}

// What shows the blocked user (the friend list, the requests, the profile's friend actions) hears of the block on
// the change bus; a refused block says nothing there.
TEST_F(AccountScreensTest, ABlockTellsTheChangeBusOfTheRelationshipAndTheBlockedFlag)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_candidates"),
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 12 }, { "nickname", "小周" }, { "is_friend", true } } }) },
            { "next_cursor", nullptr }, { "has_more", false } }));
    QList<EntityChange> heard;
    // Declared after the list, so it is destroyed before the list its callback appends to.
    QObject listener;
    (void)container.read(entityChangeBusProvider)->subscribe(&listener, [&heard](const EntityChange &change) {
        heard << change;
    });
    AddBlockedUserViewModel model(container);
    runTask(model.search(QStringLiteral("13800000003")));
    ASSERT_TRUE(model.state().results);
    const FriendCandidate candidate = model.state().results->first();

    // The refusal comes first, while the list is still empty, so a change announced too early
    // would show up here.
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/users/12/block"), refusal("不能拉黑"));
    EXPECT_FALSE(runTask(model.block(candidate)));
    EXPECT_TRUE(heard.isEmpty());

    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/users/12/block"), FakeResponse::envelope(nullptr));
    EXPECT_TRUE(runTask(model.block(candidate)));
    // One successful block announces two changes in this order: first the relationship with user
    // 12, then that user's blocked flag with the value true. A listener may care for just one of
    // them, so both have to be sent.
    ASSERT_EQ(heard.size(), 2);
    EXPECT_TRUE(RelationshipChange::matches(heard[0]));
    EXPECT_EQ(heard[0].id, QStringLiteral("12"));
    EXPECT_TRUE(heard[1].is(EntityChange::kUser, EntityChange::kBlocked));
    EXPECT_EQ(heard[1].payload, QVariant(true));
}

TEST_F(AccountScreensTest, APostVisibilitySaveShowsTheServersAnswerAndAFailureKeepsThePreviousValue)
{
    net.server.on(QStringLiteral("GET"), kPrivacyPath, FakeResponse::envelope(Json { { "post_visibility", "public" } }));
    // Answers "private" whatever is asked for. The test saves friendsAndFollowers and expects
    // onlyMe, which proves that the state is taken from the answer and not from the argument.
    net.server.on(QStringLiteral("PUT"), kPrivacyPath, FakeResponse::envelope(Json { { "post_visibility", "private" } }));
    const auto subscription = container.listen(postVisibilityViewModelProvider, [](const auto &...) {});
    const auto holder = container.read(postVisibilityViewModelProvider.notifier());
    runUntil([&] { return container.read(postVisibilityViewModelProvider).hasValue(); });
    runTask(holder->save(PostVisibility::friendsAndFollowers));
    EXPECT_EQ(container.read(postVisibilityViewModelProvider).maybeValue(), PostVisibility::onlyMe);

    net.server.on(QStringLiteral("PUT"), kPrivacyPath, refusal("暂时无法修改"));
    // The caller gets the exception, and the provider holds the error together with the earlier
    // value. A screen can thus report the failure and still show onlyMe, the last value the server
    // confirmed.
    EXPECT_THROW(runTask(holder->save(PostVisibility::everyone)), ApiException);
    const AsyncValue<PostVisibility> after = container.read(postVisibilityViewModelProvider);
    EXPECT_TRUE(after.hasError());
    EXPECT_EQ(after.maybeValue(), PostVisibility::onlyMe);
}

TEST_F(AccountScreensTest, ContactDiscoveryNeedsTheKnownNoticeAndSavesOneChoiceAtATime)
{
    const QString path = QStringLiteral("/api/v1/me/contact-discovery-settings");
    // The load asks for notice version 2, while the saved choice below carries version 1. The load
    // therefore has to end in an error, even though the answer says that the notice was
    // acknowledged.
    net.server.on(QStringLiteral("GET"), path,
        FakeResponse::envelope(Json { { "discoverable", true }, { "notice_acknowledged", true }, { "required_notice_version", 2 } }));
    net.server.on(QStringLiteral("POST"), path + QStringLiteral("/acknowledgements"),
        FakeResponse::envelope(Json { { "discoverable", false }, { "notice_acknowledged", true }, { "required_notice_version", 1 } }));
    const auto subscription = container.listen(contactDiscoveryViewModelProvider, [](const auto &...) {});
    const auto holder = container.read(contactDiscoveryViewModelProvider.notifier());
    // Waits for the end of loading and not for a value, because this load ends in an error and a
    // value would never come.
    runUntil([&] { return !container.read(contactDiscoveryViewModelProvider).isLoading(); });
    EXPECT_TRUE(container.read(contactDiscoveryViewModelProvider).hasError()) << "a newer notice never becomes data";

    // A save after the failed load is sent; a second one while it runs is not.
    auto first = holder->save(false);
    runTask(holder->save(true));
    runTask(std::move(first));
    const QList<RecordedRequest> saves = sent(QStringLiteral("POST"), path + QStringLiteral("/acknowledgements"));
    ASSERT_EQ(saves.size(), 1);
    // The one body sent carries the first choice, false, and notice version 1, not the 2 from the
    // failed load.
    EXPECT_EQ(saves[0].json->dump(), R"({"discoverable":false,"notice_version":1})");
    EXPECT_TRUE(container.read(contactDiscoveryViewModelProvider).maybeValue()->effective() == false);
    // The answer to the save replaces the load's error, so the screen recovers without loading
    // again.
    EXPECT_FALSE(container.read(contactDiscoveryViewModelProvider).hasError());
}

} // namespace
