/*
 * Exercises the view model of the creator settings page against a scripted server: saving the
 * message policy and the auto-reply, changing interests, and telling other features about changes.
 * The fixture answers the settings as version 5 and echoes a PUT back, merged into that record, as
 * version 6. It builds the view model, then waits until its state holds the settings. The tests
 * call the page's actions and read the recorded bodies, the toast and the change bus; the labels
 * are static and tested without the fixture.
 */
#include "viewmodels/creator/creator_settings_page_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/post/post_publication_providers.h"
#include "api/post/post_watermark_policy.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/creator/creator_profile_change.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_settings_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kSettings = QStringLiteral("/api/v1/me/creator-settings");
const QString kInterest = QStringLiteral("/api/v1/me/creator-interest-change-requests");

// The two versions differ on purpose, so a mix-up shows: a save of the settings names version 5,
// while the interest plan carries creator_interest_version, 2.
Json settingsJson()
{
    return Json { { "direct_message_policy", "following" }, { "auto_reply_enabled", true },
        { "auto_reply_content", "稍后回复" }, { "creator_interest_version", 2 }, { "version", 5 },
        { "main_interests", Json::array({ Json { { "id", "photography" }, { "name", "摄影" } },
                                Json { { "id", "travel" }, { "name", "旅行" } } }) } };
}

class CreatorSettingsPageViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.server.on(QStringLiteral("GET"), kSettings, FakeResponse::envelope(settingsJson()));
        // Starts from the loaded record at each PUT and lays the sent keys over it. Fields a save
        // leaves out therefore keep their loaded values, an earlier save is not remembered, and
        // the version is 6 however many saves came before.
        f.server.on(QStringLiteral("PUT"), kSettings, [](const RecordedRequest &request) {
            Json saved = settingsJson();
            for (auto it = request.json->begin(); it != request.json->end(); ++it)
                saved[it.key()] = it.value();
            saved["version"] = 6;
            return FakeResponse::envelope(saved);
        });
        // An empty catalogue is enough here, since the tests look only at whether it is read, not
        // at what it offers.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/interest-categories"),
            FakeResponse::envelope(Json::array()));
        holder = std::make_unique<CreatorSettingsPageViewModel>(container);
        (void)runTask(container.read(creatorSettingsViewModelProvider.notifier())->future());
        // The future belongs to the provider, while the tests act on the view model's own state.
        // Waiting for that state keeps a save from starting before the settings and their version
        // are there.
        runUntil([&] { return holder->state().settings.hasValue(); });
    }

    // Requests without a JSON body are skipped, so the size of the list is the number of bodies
    // sent, in order of arrival.
    QList<Json> bodiesOf(const QString &method, const QString &path) const
    {
        QList<Json> bodies;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.method == method && request.path == path && request.json)
                bodies.append(*request.json);
        }
        return bodies;
    }

    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
    // Comes last so that it is destroyed first, while the container it was built on still exists.
    // It is a pointer because SetUp() has to register the answers before building it.
    std::unique_ptr<CreatorSettingsPageViewModel> holder;
};

TEST(CreatorSettingsLabelsTest, NamesThePoliciesDatesAndInterests)
{
    // The last row is a policy the labels do not know; it gets the same text as everyone.
    const struct {
        const char *policy;
        const char *label;
    } policies[] = { { "following", "仅关注的人" }, { "mutual", "仅互相关注" }, { "closed", "关闭私信" },
        { "everyone", "所有人" }, { "other", "所有人" } };
    for (const auto &row : policies)
        EXPECT_EQ(CreatorSettingsPageViewModel::directMessageLabel(QString::fromUtf8(row.policy)), QString::fromUtf8(row.label));
    // A missing date and a blank one both read as valid without end. Otherwise the text is cut to
    // its date: 2026-03 has no more to lose and stays, while a timestamp keeps only 2026-03-18.
    EXPECT_EQ(CreatorSettingsPageViewModel::dateLabel(std::nullopt), QStringLiteral("长期有效"));
    EXPECT_EQ(CreatorSettingsPageViewModel::dateLabel(QStringLiteral("  ")), QStringLiteral("长期有效"));
    EXPECT_EQ(CreatorSettingsPageViewModel::dateLabel(QStringLiteral("2026-03")), QStringLiteral("2026-03"));
    EXPECT_EQ(CreatorSettingsPageViewModel::dateLabel(QStringLiteral("2026-03-18T09:30:00+08:00")), QStringLiteral("2026-03-18"));
    // No interests give a text asking for them to be filled in; several are joined by name in the
    // order given.
    EXPECT_EQ(CreatorSettingsPageViewModel::interestSummary({}), QStringLiteral("待补齐"));
    EXPECT_EQ(CreatorSettingsPageViewModel::interestSummary(
                  { CreatorInterest { QStringLiteral("a"), QStringLiteral("摄影") }, CreatorInterest { QStringLiteral("b"), QStringLiteral("旅行") } }),
        QStringLiteral("摄影、旅行"));
}

// The same choice still saves; switching auto-reply off with an empty text clears it (null), off with text
// keeps it; every save names the version it saw.
TEST_F(CreatorSettingsPageViewModelTest, SavesEachChangeOverTheVersionAndClearsAnEmptyAutoReply)
{
    EXPECT_TRUE(runTask(holder->saveDirectMessage(QStringLiteral("following"))));
    // Checked before the next save, because last() is whatever request came latest.
    EXPECT_EQ(f.server.requests().last().header("If-Match"), QByteArray("\"5\""));
    EXPECT_TRUE(runTask(holder->saveAutoReply(false, QString())));
    EXPECT_TRUE(runTask(holder->saveAutoReply(false, QStringLiteral("稍后回复"))));
    // The bodies follow the calls above: 0 is the policy, 1 the switch-off without text, 2 the
    // switch-off with text.
    const QList<Json> bodies = bodiesOf(QStringLiteral("PUT"), kSettings);
    ASSERT_EQ(bodies.size(), 3);
    EXPECT_EQ(bodies.at(0)["direct_message_policy"], "following");
    EXPECT_FALSE(bodies.at(1)["auto_reply_enabled"].get<bool>());
    EXPECT_TRUE(bodies.at(1)["auto_reply_content"].is_null());
    EXPECT_EQ(bodies.at(2)["auto_reply_content"], "稍后回复");
    // The loaded record has no such field, and a save must not add one of its own.
    EXPECT_FALSE(bodies.at(0).contains("default_publish_visibility"));
}

// A refused save shows the server's message and keeps the values shown.
TEST_F(CreatorSettingsPageViewModelTest, AStaleSaveToastsTheServersMessageAndKeepsTheValues)
{
    // Takes the place of the echo from SetUp() for this path, so the save below meets the refusal.
    f.server.on(QStringLiteral("PUT"), kSettings,
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "设置已在其他设备更新，请刷新后重试" }, { "data", nullptr } }));
    EXPECT_FALSE(runTask(holder->saveDirectMessage(QStringLiteral("closed"))));
    EXPECT_EQ(holder->state().toast, QStringLiteral("设置已在其他设备更新，请刷新后重试"));
    // The save asked for closed, yet the state still shows the loaded following.
    EXPECT_EQ(holder->state().settings.maybeValue()->directMessagePolicy, QStringLiteral("following"));
}

// The mine tab shows the creator's state: every save, refused or not, and the return of a user who is no creator
// tell it so on the change bus.
TEST_F(CreatorSettingsPageViewModelTest, SavesAndTheReturnToMineTellTheMineTab)
{
    QStringList heard;
    QObject listener;
    container.read(entityChangeBusProvider)->subscribe(&listener, [&](const EntityChange &change) {
        // Other kinds of change are passed over, so the list holds creator profile changes alone.
        if (CreatorProfileChange::matches(change))
            heard.append(change.what);
    });
    EXPECT_TRUE(runTask(holder->saveDirectMessage(QStringLiteral("mutual"))));
    f.server.on(
        QStringLiteral("PUT"), kSettings, FakeResponse::json(500, Json { { "code", 50000 }, { "data", nullptr } }));
    EXPECT_FALSE(runTask(holder->saveDirectMessage(QStringLiteral("closed"))));
    holder->refreshMine();
    // Three equal entries: one for the accepted save, one for the save answered with 500 and one
    // for refreshMine().
    EXPECT_EQ(heard, QStringList(3, CreatorProfileChange::kSettingsChanged));
}

// The same interests in another order are no change: nothing is sent. A sheet answered after the account
// changed is refused.
TEST_F(CreatorSettingsPageViewModelTest, AnUnchangedOrForeignInterestAnswerSendsNothing)
{
    // The plan records the ids, the interest version and the account it was made under. It is
    // handed back together with the answer, so the submit can check the answer against the moment
    // the sheet was opened.
    const std::optional<CreatorInterestPlan> plan = runTask(holder->prepareInterestChange());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->baseIds, (QStringList { QStringLiteral("photography"), QStringLiteral("travel") }));
    EXPECT_EQ(plan->interestVersion, 2);
    EXPECT_FALSE(runTask(holder->submitInterestChange(*plan, { QStringLiteral("travel"), QStringLiteral("photography") })));
    EXPECT_EQ(holder->state().toast, QStringLiteral("主营行业标签没有变化"));

    CreatorInterestPlan foreign = *plan;
    // Only the generation differs from the valid plan, which stands for a change of account while
    // the sheet was open. The answer, music, would be a real change, so the refusal must come from
    // the identity.
    foreign.identity.generation += 1;
    EXPECT_FALSE(runTask(holder->submitInterestChange(foreign, { QStringLiteral("music") })));
    EXPECT_EQ(holder->state().toast, QStringLiteral("账号已切换，请在当前账号重新操作"));
    // Checked after both attempts, so it covers the unchanged answer and the foreign one.
    EXPECT_TRUE(bodiesOf(QStringLiteral("POST"), kInterest).isEmpty());
}

// What the settings read from other features is read again when it may have changed: the interest catalogue before
// each interest change, the watermark policy once its sheet has closed.
TEST_F(CreatorSettingsPageViewModelTest, TheCatalogueAndTheWatermarkPolicyAreReadAgainWhenTheyMayHaveChanged)
{
    const QString catalogue = QStringLiteral("/api/v1/interest-categories");
    const QString watermark = QStringLiteral("/api/v2/me/post-watermark");
    // SetUp() has no answer for this path, so it is registered before the policy is first read
    // below.
    f.server.on(QStringLiteral("GET"), watermark,
        FakeResponse::envelope(Json { { "eligible", true }, { "available", true }, { "enabled", true },
            { "scopes", Json::array({ "creator" }) }, { "watermark_text", "@小鹿" }, { "token", "tok" }, { "version", 3 } }));
    // Each row pairs an action with the path it has to read again; the name serves only to label a
    // failure.
    const struct {
        const char *name;
        QString path;
        std::function<void(CreatorSettingsPageViewModel &)> change;
    } cases[] = {
        { "an interest change", catalogue,
            [](CreatorSettingsPageViewModel &settings) { (void)runTask(settings.prepareInterestChange()); } },
        { "the watermark sheet closed", watermark,
            [](CreatorSettingsPageViewModel &settings) { settings.watermarkChanged(); } },
    };
    (void)runTask(holder->prepareInterestChange());
    // The callback is empty because only the listening matters: it brings about the first read and
    // keeps the policy in use. The subscription is held in a local so that it lasts through the
    // loop.
    const ProviderSubscription policy
        = container.listen(postWatermarkPolicyProvider, [](const AsyncValue<PostWatermarkPolicy> &) {});
    // The first read must be counted before the loop starts, or it could arrive late and pass for
    // the one that watermarkChanged() causes.
    runUntil([&] { return f.server.requestCount(QStringLiteral("GET"), watermark) == 1; });
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Both paths have been read already, so the test looks for one read more than before; an
        // answer served from memory would leave the count as it is.
        const int before = f.server.requestCount(QStringLiteral("GET"), row.path);
        row.change(*holder);
        // The action hands back nothing to wait for, so the wait is on the server's count.
        runUntil([&] { return f.server.requestCount(QStringLiteral("GET"), row.path) == before + 1; });
    }
}

} // namespace
