/*
 * Drives EditProfileViewModel against a fake HTTP server and checks what the edit page, the mine
 * tab and the requests carry after a CoBo ID change, a save or a load of creator settings. The
 * provider container is the shared state: the session and the loaded own profile live there, and
 * the view models are built on it. Order matters in the set-up: answers are registered, a session
 * is set, the mine view model is read and awaited, and then an edit model is built. The creator
 * cases repeat these steps with a container of their own, because the loaded profile differs.
 */
#include "viewmodels/mine/edit_profile_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/profile/cobo_id_settings.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_settings_providers.h"
#include "viewmodels/mine/mine_page_view_model.h"
#include "viewmodels/mine/mine_view_model.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kProfileRead = QStringLiteral("/api/v1/me");
const QString kProfileSave = QStringLiteral("/api/v1/me/profile");

// The version sits inside the nested profile object. A save names it in If-Match, so the tests use
// different numbers to tell the loaded, changed and saved profiles apart.
Json ownProfileJson(qint64 version, const char *coboId)
{
    return Json { { "id", 42 }, { "cobo_handle", coboId }, { "profile", Json { { "nickname", "小北" }, { "version", version } } },
        { "auth_providers", Json::array({ "phone" }) }, { "capabilities", Json { { "can_apply_creator", true } } },
        { "statistics", Json { { "following_count", 3 } } } };
}

class EditProfileViewModelTest : public ::testing::Test {
protected:
    // The answers have to be in place before the mine view model is read, because that read loads
    // the profile. The GET gives version 5 and the PATCH version 10, so neither can be mistaken
    // for the 9 that a CoBo ID change brings.
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), kProfileRead, FakeResponse::envelope(ownProfileJson(5, "beibei")));
        net.server.on(QStringLiteral("PATCH"), kProfileSave, FakeResponse::envelope(ownProfileJson(10, "bei_2026")));
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a42"), QStringLiteral("entry_home"), QStringLiteral("r42"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("42") });
        (void)container.read(mineViewModelProvider.notifier());
        runUntil([&] { return container.read(mineViewModelProvider).hasValue(); });
    }

    // Declared before the container, which takes its client from here. Members are destroyed in
    // reverse order, so the container goes first and the server and client outlive it.
    NetworkClientFixture net;
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
};

// A new CoBo ID takes effect at once: the held profile carries it and its version, the working copy keeps its
// edits, and the later save is sent against the version the change returned. A result for an account that is no
// longer the signed-in one is dropped without a word.
TEST_F(EditProfileViewModelTest, ANewCoboIdIsAppliedAtOnceAndTheSaveCarriesItsVersion)
{
    EditProfileViewModel model(container);
    runUntil([&] { return model.state().draft.filled; });
    model.setNickname(QStringLiteral("小北同学"));

    // The key is taken before the change and handed back with its result, which ties a late result
    // to the session that asked. A generation one lower stands for an earlier session and must not
    // count as current.
    const SessionIdentity key = model.coboIdSessionKey();
    SessionIdentity older = key;
    older.generation -= 1;
    EXPECT_FALSE(model.isCoboIdSessionCurrent(older));
    CoboIdSettings changed;
    changed.coboId = QStringLiteral("bei_2026");
    changed.profileVersion = 9;
    model.applyCoboId(changed, older);
    // Under the older key both the profile and the toast serial stay as they were, so the drop is
    // silent.
    EXPECT_EQ(model.state().profile.maybeValue()->coboId, QStringLiteral("beibei"));
    EXPECT_EQ(model.state().toastSerial, 0u);

    model.applyCoboId(changed, key);
    // The shared holder is checked without running the event loop, so it must change inside
    // applyCoboId itself. The model's own profile is given time to follow.
    EXPECT_EQ(container.read(mineViewModelProvider).maybeValue()->coboId, QStringLiteral("bei_2026"));
    runUntil([&] { return model.state().profile.maybeValue()->profileVersion == 9; });
    EXPECT_EQ(model.state().toast, QString::fromUtf16(EditProfileViewModel::kCoboIdChanged));
    EXPECT_TRUE(model.state().toastSuccess);
    EXPECT_EQ(model.state().draft.nickname, QStringLiteral("小北同学"));

    runTask(model.save());
    ASSERT_EQ(net.server.requestCount(QStringLiteral("PATCH"), kProfileSave), 1);
    const RecordedRequest save = net.server.requests().last();
    // Three versions are in play: 5 from the first read, 9 from the CoBo ID change and 10 in the
    // save's answer. The header must quote 9, since 5 is out of date and 10 is not known until the
    // server replies.
    EXPECT_EQ(save.header("If-Match"), QByteArrayLiteral("\"9\""));
}

// A save is shown at once wherever the own profile is: the mine tab's holder, the current user and an edit page
// opened again all carry the saved nickname, bio and avatar of the save's answer, and no read of the profile
// follows it.
TEST_F(EditProfileViewModelTest, ASaveShowsOnTheMineTabAndTheCurrentUserAtOnce)
{
    MinePageViewModel tab(container);
    runUntil([&] { return tab.state().profile.has_value(); });
    Json saved = ownProfileJson(6, "beibei");
    saved["profile"]["nickname"] = "北北🌙";
    saved["profile"]["bio"] = "新的简介 with 🌙";
    // The avatar is not touched on the edit model below, so finding this URL afterwards shows that
    // the values come from the save's answer and not from the draft.
    saved["profile"]["avatar_url"] = "https://cdn.example/avatar-6.png";
    // Replaces the PATCH answer from SetUp, so this save returns version 6.
    net.server.on(QStringLiteral("PATCH"), kProfileSave, FakeResponse::envelope(saved));

    auto model = std::make_unique<EditProfileViewModel>(container);
    runUntil([&] { return model->state().draft.filled; });
    model->setNickname(QStringLiteral(" 北北🌙 "));
    model->setBio(QStringLiteral("新的简介 with 🌙"));
    runTask(model->save());
    ASSERT_TRUE(model->state().saved);

    // No wait stands between the end of the save and these checks, so the tab's profile must
    // already be updated by then. The cached user below is waited for instead.
    const std::optional<MineProfile> &shown = tab.state().profile;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->nickname, QStringLiteral("北北🌙"));
    EXPECT_EQ(shown->bio, QStringLiteral("新的简介 with 🌙"));
    EXPECT_EQ(shown->avatarUrl, QStringLiteral("https://cdn.example/avatar-6.png"));
    runUntil([&] { return tab.state().cachedUser && tab.state().cachedUser->profileVersion == 6; });
    EXPECT_EQ(tab.state().cachedUser->nickname, QStringLiteral("北北🌙"));
    EXPECT_EQ(tab.state().cachedUser->avatarUrl, QStringLiteral("https://cdn.example/avatar-6.png"));

    // The profile is already loaded, so the new model's draft is filled on construction and needs
    // no wait.
    model = std::make_unique<EditProfileViewModel>(container);
    EXPECT_EQ(model->state().draft.nickname, QStringLiteral("北北🌙"));
    EXPECT_EQ(model->state().draft.bio, QStringLiteral("新的简介 with 🌙"));
    // Events are drained first so that a stray read would reach the server before the count. The 1
    // is the read made in SetUp.
    drainEvents();
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), kProfileRead), 1);
}

// An active creator's "认证名称" row reads the creator settings every creator screen shares: "加载中…" until they
// are in (and while they load again), then the trimmed certification name, or "暂未获取" when it is empty or the
// settings could not be read. A user who is not an active creator never asks for them.
TEST(EditProfileCreatorSectionTest, TheCertificationNameComesFromTheCreatorSettings)
{
    const QString settingsPath = QStringLiteral("/api/v1/me/creator-settings");
    // A case without settings registers no answer for the settings path and expects no request to
    // it, so its row stays at the loading text.
    const struct {
        const char *creatorStatus;
        std::optional<FakeResponse> settings;
        const char *shown;
    } cases[] = {
        { "active",
            FakeResponse::envelope(Json {
                { "certification_name", "  风光摄影创作者 " }, { "version", 3 }, { "creator_interest_version", 1 } }),
            "风光摄影创作者" },
        { "active",
            FakeResponse::envelope(
                Json { { "certification_name", " " }, { "version", 3 }, { "creator_interest_version", 1 } }),
            "暂未获取" },
        { "active", FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" } }), "暂未获取" },
        { "pending", std::nullopt, "加载中…" },
    };
    // Each case gets its own server and container, so request counts start at zero and settings
    // loaded by one case cannot serve the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.creatorStatus) + " " + c.shown);
        NetworkClientFixture net;
        Json profile = ownProfileJson(5, "beibei");
        profile["creator"] = Json { { "id", "c42" }, { "status", c.creatorStatus }, { "level", "lv2" } };
        net.server.on(QStringLiteral("GET"), kProfileRead, FakeResponse::envelope(profile));
        // The delay holds the answer back so that the loading text can be observed while the
        // settings are still on their way.
        if (c.settings)
            net.server.on(QStringLiteral("GET"), settingsPath, FakeResponse(*c.settings).withDelay(30));
        ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a42"), QStringLiteral("entry_home"), QStringLiteral("r42"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("42") });
        (void)container.read(mineViewModelProvider.notifier());
        runUntil([&] { return container.read(mineViewModelProvider).hasValue(); });

        EditProfileViewModel model(container);
        EXPECT_EQ(model.state().certificationName, QStringLiteral("加载中…"));
        if (!c.settings) {
            drainEvents();
            EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), settingsPath), 0);
            continue;
        }
        runUntil([&] { return model.state().certificationName != QStringLiteral("加载中…"); });
        EXPECT_EQ(model.state().certificationName, QString::fromUtf8(c.shown));
        EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), settingsPath), 1);

        if (QString::fromUtf8(c.shown) == QStringLiteral("风光摄影创作者")) {
            // The reload is started but not yet run to its end, so the loading text can be seen to
            // return while it is under way. The request count above is taken before this point.
            auto reloading = container.read(creatorSettingsViewModelProvider.notifier())->refreshForCurrentSession();
            runUntil([&] { return model.state().certificationName == QStringLiteral("加载中…"); });
            runTask(std::move(reloading));
            EXPECT_EQ(model.state().certificationName, QStringLiteral("风光摄影创作者"));
        }
    }
}

} // namespace
