/*
 * Drives the onboarding view model against a fake server and in-memory preferences, from the
 * choice of an avatar to the request that completes the profile. The draft lives in the view
 * model, and its avatar part is also stored per account, so a new view model can pick it up.
 * complete() checks the nickname and interests, uploads the avatar unless a usable asset is at
 * hand, sends the PUT and then updates the session, the cached user and the stored draft. The
 * tests renew the view model by invalidating its provider, and read the effects from the recorded
 * requests, the session and the stored JSON.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/interests/interest_catalog_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_avatar_presets.h"
#include "stores/onboarding/onboarding_avatar_store.h"
#include "stores/onboarding/onboarding_providers.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

const QString kUploadPath = QStringLiteral("/api/v1/media/images");
const QString kOnboardingPath = QStringLiteral("/api/v1/me/onboarding");
// The first byte, 0x89, can't start a UTF-8 character, so these bytes would not survive being
// stored as plain JSON text.
const QByteArray kPicked = QByteArrayLiteral("\x89PNG picked image");

// The asset id and the address are separate so that a test can build an account that has only one
// of them.
QNUser account(const QString &id, std::optional<QString> assetId = std::nullopt, std::optional<QString> url = std::nullopt)
{
    QNUser user;
    user.id = id;
    user.status = QStringLiteral("normal");
    user.avatarAssetId = std::move(assetId);
    user.avatarUrl = std::move(url);
    return user;
}

Json profileEnvelope(const QString &nickname)
{
    return Json { { "id", 42 }, { "status", "normal" },
        { "profile", Json { { "nickname", JsonRead::toStd(nickname) }, { "avatar_url", "https://cdn.example/a.webp" },
                         { "version", 3 } } } };
}

// Runs a task to its end and turns the outcome into one text to compare. A ClientError must be a
// user-facing onboarding state error, while an ApiException gets the prefix "api:", which keeps a
// server message that passed through apart from one the client worded itself. Other exceptions are
// not caught and fail the test.
QString failureText(QCoro::Task<void> task)
{
    try {
        runTask(std::move(task));
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Onboarding, ClientError::Kind::State));
        EXPECT_TRUE(error.isUserFacing());
        return error.message();
    } catch (const ApiException &error) {
        return QStringLiteral("api:") + error.message();
    }
    return QStringLiteral("no failure");
}

class OnboardingTest : public ::testing::Test {
protected:
    NetworkClientFixture net;
    FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Kept apart from the draft preferences, so making those fail leaves the cached user writable.
    std::shared_ptr<InMemoryPreferencesStore> userPreferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager {
        std::make_shared<SharedPreferencesQNUserPersistence>([this] { return userPreferences; }, clock)
    };
    // Declared last and so destroyed first, while the manager it was given as a bare pointer still
    // exists.
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            qnUserManagerProvider.overrideWithValue(&manager),
            onboardingPreferencesProvider.overrideWithValue(preferences),
        });
        // Signing in reads the session store from the container, so the container has to exist by
        // now.
        signIn(account(QStringLiteral("42")));
        answerUpload(QStringLiteral("https://cdn.example/up.webp"), QStringLiteral("asset-1"));
        net.server.on(QStringLiteral("PUT"), kOnboardingPath, FakeResponse::envelope(profileEnvelope(QStringLiteral("鹿"))));
    }

    // Session and cached user are set together for the same id. Calling it again with another user
    // is how the tests switch accounts.
    void signIn(const QNUser &user)
    {
        store()->setSession(QStringLiteral("acc"), QStringLiteral("complete_profile"), QStringLiteral("ref"),
            { .persist = false, .userId = user.id });
        runTask(manager.cacheLoginUser(user));
    }

    // A delay keeps the upload under way long enough for a test to act before the reply arrives.
    void answerUpload(const QString &url, const QString &assetId, int delayMs = 0)
    {
        net.server.on(QStringLiteral("POST"), kUploadPath,
            FakeResponse::envelope(Json { { "url", JsonRead::toStd(url) }, { "asset_id", JsonRead::toStd(assetId) } })
                .withDelay(delayMs));
    }

    // Asks the container each time, so the first call after an invalidate() gets the new view
    // model; a pointer kept by a test would still lead to the old one.
    std::shared_ptr<OnboardingViewModel> viewModel() { return container->read(onboardingViewModelProvider.notifier()); }
    std::shared_ptr<SessionStore> store() { return container->read(sessionStoreProvider.notifier()); }
    std::shared_ptr<OnboardingAvatarStore> avatars() { return container->read(onboardingAvatarStoreProvider); }

    // Reads the raw text from the preferences, so a check sees what was really stored and not the
    // view model's draft. No value means that no draft is stored for that account.
    std::optional<Json> stored(const QString &userId)
    {
        const auto text = preferences->getString(avatars()->key(userId));
        return text ? std::optional<Json>(JsonRead::parse(text->toUtf8())) : std::nullopt;
    }

    // Interests are toggled, not set: an id given twice ends up unchosen, and one that is already
    // chosen is removed.
    void choose(const QString &nickname, const QStringList &interests)
    {
        viewModel()->updateProfile(nickname);
        for (const QString &id : interests)
            viewModel()->toggleInterest(id);
    }

    // Counts by path alone, since the last server.clear(), which empties the recorded requests but
    // leaves the prepared answers in place.
    [[nodiscard]] int sent(const QString &path) const
    {
        return int(std::count_if(net.server.requests().cbegin(), net.server.requests().cend(),
            [&](const RecordedRequest &request) { return request.path == path; }));
    }
};

TEST_F(OnboardingTest, CompletionUploadsTheDrawnAvatarAndMovesTheSessionOn)
{
    runTask(viewModel()->initialize());
    // Copied, because the draft is compared with the uploaded file after complete() has run.
    const OnboardingDraft drawn = viewModel()->state();
    ASSERT_TRUE(drawn.presetAvatarId);
    EXPECT_TRUE(OnboardingAvatarPresets::contains(*drawn.presetAvatarId));
    EXPECT_EQ(drawn.avatarBytes, OnboardingAvatarPresets::read(*drawn.presetAvatarId));
    // A built-in avatar is stored by id only.
    ASSERT_TRUE(stored(QStringLiteral("42")));
    EXPECT_EQ(stored(QStringLiteral("42"))->at("bytes"), Json());
    EXPECT_EQ(stored(QStringLiteral("42"))->at("default_avatar_id"), Json(JsonRead::toStd(*drawn.presetAvatarId)));

    // Removed and chosen again, an interest moves to the end.
    choose(QStringLiteral(" 鹿 "), { "b", "a", "c", "b", "d", "b" });
    // The steps are b, a, c, then b leaves (a, c), d joins (a, c, d) and b comes back last.
    EXPECT_EQ(viewModel()->state().interestIds, (QStringList { "a", "c", "d", "b" }));
    // Once the account has its interests, the interest options are told to read themselves again.
    QList<EntityChange> heard;
    QObject listener;
    (void)container->read(entityChangeBusProvider)->subscribe(&listener, [&heard](const EntityChange &change) {
        heard.append(change);
    });
    runTask(viewModel()->complete());

    ASSERT_EQ(sent(kUploadPath), 1);
    // The upload must be the first request, since its reply supplies the asset id and address that
    // the second one sends.
    const auto sections = net.server.requests().at(0).formSections();
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].name, QStringLiteral("purpose"));
    EXPECT_EQ(sections[0].body, QByteArray("avatar"));
    EXPECT_EQ(sections[1].filename, *drawn.presetAvatarId + QStringLiteral(".webp"));
    EXPECT_EQ(sections[1].contentType, QByteArray("image/webp"));
    const RecordedRequest &put = net.server.requests().at(1);
    EXPECT_EQ(put.path, kOnboardingPath);
    // Compared byte for byte, which also fixes the order of the keys. The spaces typed around the
    // nickname are gone, and the interests keep the order in which they were chosen.
    EXPECT_EQ(put.body, QByteArray(R"({"nickname":"鹿","interest_ids":["a","c","d","b"],"avatar_asset_id":"asset-1",)"
                                   R"("avatar_url":"https://cdn.example/up.webp"})"));
    EXPECT_EQ(store()->state().nextStep, QStringLiteral("entry_home"));
    EXPECT_EQ(store()->state().userId, QStringLiteral("42"));
    // The stored draft has served its purpose once the profile is complete, and is removed.
    EXPECT_FALSE(stored(QStringLiteral("42")));
    EXPECT_EQ(manager.currentUser()->nickname, QStringLiteral("鹿"));
    ASSERT_EQ(heard.size(), 1);
    EXPECT_TRUE(StaleChange::concerns(heard.first(), kInterestOptionsKind));
    EXPECT_FALSE(viewModel()->isCompleting());
}

TEST_F(OnboardingTest, NicknameAndThreeInterestsAreRequired)
{
    // The blank nickname mixes normal spaces with U+3000, the ideographic space, which has to be
    // trimmed as well. The last case sits exactly on both minimums.
    const std::vector<std::tuple<const char *, QString, QStringList, bool>> cases = {
        { "two interests", QStringLiteral("鹿"), { "a", "b" }, false },
        { "blank nickname", QStringLiteral(" \u3000 "), { "a", "b", "c" }, false },
        { "one character and three", QStringLiteral("鹿"), { "a", "b", "c" }, true },
    };
    for (const auto &[name, nickname, interests, completes] : cases) {
        SCOPED_TRACE(name);
        // Without a new view model, choosing a and b again would toggle them off.
        container->invalidate(onboardingViewModelProvider);
        net.server.clear();
        choose(nickname, interests);
        // initialize() was not called before, so complete() has to prepare the avatar draft itself
        // without losing the nickname and interests just entered.
        const QString outcome = failureText(viewModel()->complete());
        EXPECT_EQ(outcome, completes ? QStringLiteral("no failure") : QStringLiteral("请完成昵称和至少 3 个兴趣标签"));
        EXPECT_EQ(sent(kOnboardingPath), completes ? 1 : 0);
        if (completes) {
            const auto put = std::find_if(net.server.requests().cbegin(), net.server.requests().cend(),
                [](const RecordedRequest &request) { return request.path == kOnboardingPath; });
            EXPECT_EQ(JsonRead::parse(put->body).at("interest_ids"), Json::parse(R"(["a","b","c"])"))
                << "the checked interests are sent even when the upload step initialises the draft";
        }
    }
}

TEST_F(OnboardingTest, AnAccountAvatarIsSentWithoutUploadingOnlyWhenComplete)
{
    // Replaces the user from SetUp() before the view model is first read, so the draft starts with
    // the account's own avatar.
    signIn(account(QStringLiteral("42"), QStringLiteral("own-asset"), QStringLiteral("https://cdn.example/own.png")));
    choose(QStringLiteral("鹿"), { "a", "b", "c" });
    runTask(viewModel()->complete());
    EXPECT_EQ(sent(kUploadPath), 0);
    EXPECT_EQ(net.server.requests().last().json->at("avatar_asset_id"), Json("own-asset"));

    // One account has an asset id with an empty address, the other an address without an id. Half
    // an avatar counts as none: a built-in one is drawn and the account's asset id isn't taken
    // over.
    for (const QNUser &partial : { account(QStringLiteral("43"), QStringLiteral("own-asset"), QString()),
             account(QStringLiteral("44"), std::nullopt, QStringLiteral("https://cdn.example/own.png")) }) {
        SCOPED_TRACE(partial.id.toStdString());
        signIn(partial);
        runTask(viewModel()->initialize());
        EXPECT_TRUE(viewModel()->state().presetAvatarId);
        EXPECT_EQ(viewModel()->state().avatarAssetId, std::nullopt);
    }
}

TEST_F(OnboardingTest, APickedImageIsStoredAsBase64AndSurvivesANewHolder)
{
    runTask(viewModel()->uploadAvatar(kPicked, QStringLiteral("me.png"), QStringLiteral("image/png")));
    // The null default_avatar_id shows that the picked image replaced any built-in choice. The
    // asset id is stored as well, so a later completion needs no second upload.
    EXPECT_EQ(JsonRead::dumpCompact(*stored(QStringLiteral("42"))),
        QStringLiteral(R"({"default_avatar_id":null,"bytes":"%1","nickname":null,"file_name":"me.png",)"
                       R"("mime_type":"image/png","asset_id":"asset-1","url":"https://cdn.example/up.webp"})")
            .arg(QString::fromLatin1(kPicked.toBase64())));

    // Only the view model is discarded. The image and its asset id come back from the preferences,
    // while the interests, which are not in the stored draft, start out empty.
    container->invalidate(onboardingViewModelProvider);
    runTask(viewModel()->initialize());
    EXPECT_EQ(viewModel()->state().avatarBytes, kPicked);
    EXPECT_EQ(viewModel()->state().avatarAssetId, QStringLiteral("asset-1"));
    EXPECT_TRUE(viewModel()->state().interestIds.isEmpty());
}

TEST_F(OnboardingTest, ARejectedAssetIsDroppedAndUploadedAgainOnlyForTheExactReplies)
{
    struct Case {
        const char *name;
        qint64 code;
        const char *message;
        bool translated;
    };
    // The first and last cases share code 40401, so the code alone can't decide; the message has
    // to match too.
    const std::vector<Case> cases = {
        { "asset gone", 40401, "头像资产不存在或不属于当前用户", true },
        { "not confirmed", 40901, "媒体资产尚未完成上传确认", true },
        { "other text", 40401, "资源不存在", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        container->invalidate(onboardingViewModelProvider);
        // The draft stored by one case would otherwise be loaded in the next.
        preferences->clear();
        net.server.clear();
        // The HTTP status is 200, so the refusal can be recognised only by the code in the body.
        net.server.on(QStringLiteral("PUT"), kOnboardingPath,
            FakeResponse::json(200, Json { { "code", c.code }, { "message", c.message } }));
        runTask(viewModel()->uploadAvatar(kPicked, QStringLiteral("me.png"), QStringLiteral("image/png")));
        choose(QStringLiteral("鹿"), { "a", "b", "c" });
        const QString outcome = failureText(viewModel()->complete());
        EXPECT_EQ(outcome,
            c.translated ? QStringLiteral("头像资产已不可用，请重试以重新上传原头像")
                         : QStringLiteral("api:") + QString::fromUtf8(c.message));
        // A refused asset id is dropped from both the draft and the preferences, but the image
        // bytes stay, which is what lets a retry upload the same picture.
        EXPECT_EQ(viewModel()->state().avatarAssetId.has_value(), !c.translated);
        EXPECT_EQ(stored(QStringLiteral("42"))->at("asset_id").is_null(), c.translated);
        EXPECT_EQ(viewModel()->state().avatarBytes, kPicked);
        EXPECT_FALSE(viewModel()->isCompleting());

        net.server.on(QStringLiteral("PUT"), kOnboardingPath, FakeResponse::envelope(profileEnvelope("鹿")));
        runTask(viewModel()->complete());
        // The first upload came from uploadAvatar(). The retry adds a second only if the asset id
        // was dropped; otherwise it sends the one it still has.
        EXPECT_EQ(sent(kUploadPath), c.translated ? 2 : 1);
    }
}

TEST_F(OnboardingTest, ASignOutDuringTheUploadLeavesTheNextAccountAlone)
{
    // Stores a draft with no asset id for account 42, which the last checks compare with.
    runTask(viewModel()->initialize());
    answerUpload(QStringLiteral("https://cdn.example/late.webp"), QStringLiteral("late"), 60);
    auto uploading = viewModel()->uploadAvatar(kPicked, QStringLiteral("me.png"), QStringLiteral("image/png"));
    // Waits until the request has reached the server. The 60 ms delay then leaves the upload
    // unfinished while a second attempt is refused and the accounts change.
    runUntil([&] { return sent(kUploadPath) == 1; });
    EXPECT_EQ(failureText(viewModel()->uploadAvatar(kPicked, QStringLiteral("b.png"), QStringLiteral("image/png"))),
        QStringLiteral("头像上传中，请稍后"));

    // What the sign-out sequence does to this holder; then another account signs in.
    container->invalidate(onboardingViewModelProvider);
    signIn(account(QStringLiteral("77")));
    runTask(viewModel()->initialize());
    // Taken before the old upload finishes, so any write it made to account 77's draft would show
    // as a difference.
    const std::optional<Json> next = stored(QStringLiteral("77"));

    // The old task runs on after its view model was replaced. When the reply arrives it finds
    // another account signed in and fails, saving the late asset for neither account.
    EXPECT_EQ(failureText(std::move(uploading)), QStringLiteral("登录账号已变化，请重新进入完善资料页"));
    EXPECT_EQ(stored(QStringLiteral("77")), next);
    EXPECT_EQ(stored(QStringLiteral("42"))->at("asset_id"), Json());
    EXPECT_EQ(viewModel()->ownerUserId(), QStringLiteral("77"));
}

TEST_F(OnboardingTest, StoredDraftsAreKeptPerAccountAndCheckedOnRead)
{
    const QString key = avatars()->key(QStringLiteral("42"));
    // Under the build's environment ("prod" in a packaged client).
    EXPECT_TRUE(key.startsWith(QStringLiteral("onboarding_avatar_v1_%1%7C").arg(AppConfig::current().environment)))
        << key.toStdString();
    EXPECT_TRUE(key.endsWith(QStringLiteral("%7C42")));
    EXPECT_NE(avatars()->key(QStringLiteral("43")), key);

    // All keys are present, so the unknown avatar id is the only thing wrong with this draft.
    Json bogus = Json { { "default_avatar_id", "avatar_unknown" }, { "bytes", nullptr }, { "nickname", nullptr },
        { "file_name", nullptr }, { "mime_type", nullptr }, { "asset_id", nullptr }, { "url", nullptr } };
    // save() takes the draft unchecked; the unknown id is noticed only when initialize() reads it.
    runTask(avatars()->save(QStringLiteral("42"), bogus));
    EXPECT_EQ(failureText(viewModel()->initialize()), QStringLiteral("默认头像资源不存在，请重新选择头像"));
    // Choosing an avatar overwrites the stored draft and clears the condition.
    runTask(viewModel()->uploadAvatar(kPicked, QStringLiteral("me.png"), QStringLiteral("image/png")));
    container->invalidate(onboardingViewModelProvider);
    EXPECT_EQ(failureText(viewModel()->initialize()), QStringLiteral("no failure"));

    preferences->setFailWrites(true);
    EXPECT_EQ(failureText(avatars()->save(QStringLiteral("42"), bogus)),
        QStringLiteral("无法保存头像草稿，请检查设备存储后重试"));
    // Removing counts as a write too, and has a message of its own.
    EXPECT_EQ(failureText(avatars()->remove(QStringLiteral("42"))), QStringLiteral("无法清理头像草稿"));
    preferences->setFailWrites(false);
    runTask(avatars()->remove(QStringLiteral("42")));
    EXPECT_EQ(runTask(avatars()->load(QStringLiteral("42"))), std::nullopt);
}

TEST_F(OnboardingTest, SignedOutStepsAskToSignIn)
{
    // Both halves of what signIn() set are cleared, the session and the cached user.
    store()->clear();
    runTask(manager.clearUser(QStringLiteral("42")));
    EXPECT_EQ(failureText(viewModel()->initialize()), QStringLiteral("请先登录"));
    EXPECT_EQ(failureText(viewModel()->uploadAvatar(kPicked, QStringLiteral("a.png"), QStringLiteral("image/png"))),
        QStringLiteral("请先登录"));
}

} // namespace
