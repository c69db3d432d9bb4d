/*
 * Tests choosing interests at the end of onboarding against a loopback server. The test class runs
 * the page over the real catalogue provider with just the network client replaced: build() loads
 * the catalogue, tap() toggles a tag and selected() reads the choice back from the view model. A
 * separate test checks the button's label without a page. The last one runs the whole completion,
 * from stored session and draft through the avatar upload to the onboarding request, and checks
 * the exact body sent and the session's next step.
 */
#include "pages/auth/select_interests_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/interests/interest_catalog_providers.h"
#include "components/auth/auth_primary_button.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_providers.h"
#include "utils/json_read.h"
#include "viewmodels/auth/onboarding_logout_view_model.h"

#include "support/run_task.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <stdexcept>

using testsupport::drainEvents;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

// Two categories with two options each, so a test can pick across categories and still have a
// fourth option left. The id "7" is numeric text beside ids made of letters.
QList<InterestCategory> interestCatalogue()
{
    return {
        { QStringLiteral("games"), QStringLiteral("游戏"),
            { { QStringLiteral("7"), QStringLiteral("主机") }, { QStringLiteral("pc"), QStringLiteral("端游") } } },
        { QStringLiteral("art"), QStringLiteral("绘画"),
            { { QStringLiteral("ink"), QStringLiteral("国画") }, { QStringLiteral("cg"), QStringLiteral("板绘") } } },
    };
}

// Builds the server's answer from interestCatalogue(), so the tags that tap() looks for and the
// data served can't drift apart.
Json interestCatalogueJson()
{
    Json categories = Json::array();
    for (const InterestCategory &category : interestCatalogue()) {
        Json interests = Json::array();
        for (const InterestOption &option : category.interests)
            interests.push_back(Json { { "id", JsonRead::toStd(option.id) }, { "name", JsonRead::toStd(option.name) } });
        categories.push_back(Json { { "code", JsonRead::toStd(category.code) }, { "name", JsonRead::toStd(category.name) },
            { "interests", interests } });
    }
    return categories;
}

// The page over the real catalogue providers; the loopback server answers the catalogue, or fails it while asked to.
class SelectInterestsPageTest : public testing::Test {
protected:
    // Called by the tests and not from SetUp, because failFetch has to be set before the first
    // fetch for the failure case.
    void build()
    {
        // failFetch is read when a request arrives, so flipping it later changes the next answer
        // without installing a new handler.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/interest-categories"),
            [this](const testsupport::RecordedRequest &) {
                ++fetches;
                return failFetch ? FakeResponse::json(500, Json { { "code", 50000 }, { "data", nullptr } })
                                 : FakeResponse::envelope(interestCatalogueJson());
            });
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
        });
        page = std::make_unique<SelectInterestsPage>(*container, std::make_shared<OnboardingLogoutViewModel>(*container));
        page->resize(390, 800);
        page->show();
        // Requiring a fetch rules out the moment before loading has begun. isLoading() is also
        // false after a failure, so the same wait serves a catalogue that fails.
        runUntil([this] { return fetches > 0 && !container->read(interestCategoriesProvider).isLoading(); });
        drainEvents();
    }

    // Toggles one tag, found by its object name. The fatal assertion returns from tap() alone: the
    // calling test is marked as failed but carries on.
    void tap(const QString &id)
    {
        auto *tag = page->findChild<QPushButton *>(QStringLiteral("interest-tag-") + id);
        ASSERT_NE(tag, nullptr) << id.toStdString();
        tag->click();
        drainEvents();
    }

    // Reads the ids from the view model, not from the tags, because the order of choice can't be
    // seen on the page.
    [[nodiscard]] QStringList selected() const { return container->read(onboardingViewModelProvider).interestIds; }

    // Destroys the page and drains its remaining events while the container and the server still
    // exist.
    void TearDown() override
    {
        page.reset();
        drainEvents();
    }

    testsupport::NetworkClientFixture net;
    int fetches = 0;
    bool failFetch = false;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<SelectInterestsPage> page;
};

TEST_F(SelectInterestsPageTest, ThreeSelectionsEnableCompletionInTheOrderChosen)
{
    build();
    AuthPrimaryButton *button = page->completeButton();
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 0/3)"));
    EXPECT_FALSE(button->isEnabled());

    // Two choices, one from each category: the count runs across categories, and two of three is
    // not enough.
    tap(QStringLiteral("7"));
    tap(QStringLiteral("ink"));
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 2/3)"));
    EXPECT_FALSE(button->isEnabled());

    // The choice goes from 7, ink to ink, then ink, cg, and finally ink, cg, 7: taking a tag away
    // forgets its old place.
    tap(QStringLiteral("7")); // deselected...
    tap(QStringLiteral("cg"));
    tap(QStringLiteral("7")); // ...and chosen again moves to the end
    EXPECT_EQ(selected(), (QStringList { QStringLiteral("ink"), QStringLiteral("cg"), QStringLiteral("7") }));
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 3/3)"));
    EXPECT_TRUE(button->isEnabled());

    // Three is a minimum and not a limit, so a fourth tag is accepted and the label reads 4/3.
    tap(QStringLiteral("pc"));
    EXPECT_EQ(button->text(), QStringLiteral("完成 (已选 4/3)"));
    EXPECT_TRUE(page->findChild<QPushButton *>(QStringLiteral("interest-tag-pc"))->isChecked());
}

TEST_F(SelectInterestsPageTest, AFailedCatalogueOffersARetry)
{
    // Set ahead of build(), so that the first fetch is the one that fails.
    failFetch = true;
    build();
    QPushButton *retry = page->findChild<QPushButton *>(QStringLiteral("select-interests-retry"));
    ASSERT_TRUE(retry);
    // The button can exist while hidden, so finding it proves nothing; the wait is for it to be
    // shown.
    runUntil([retry] { return !retry->isHidden(); });
    EXPECT_EQ(page->findChild<QPushButton *>(QStringLiteral("interest-tag-7")), nullptr);

    failFetch = false;
    retry->click();
    runUntil([this] { return page->findChild<QPushButton *>(QStringLiteral("interest-tag-7")) != nullptr; });
    // One fetch from build() and one from the click: the page did not retry by itself.
    EXPECT_EQ(fetches, 2);
}

TEST(SelectInterestsLabelTest, SubmittingReplacesTheCount)
{
    // The count is used only while nothing is being submitted; the same 6 disappears from the
    // label once the flag is true.
    EXPECT_EQ(SelectInterestsPage::completeLabel(6, false), QStringLiteral("完成 (已选 6/3)"));
    EXPECT_EQ(SelectInterestsPage::completeLabel(6, true), QStringLiteral("提交中…"));
}

// The whole page over the real providers: the interestCatalogue, the avatar upload and the completion go to the loopback
// server, and the session moves on.
TEST(SelectInterestsPageEndToEndTest, CompletingSendsTheInterestsInTheOrderChosenAndLeavesOnboarding)
{
    testsupport::NetworkClientFixture net;
    // One store shared by the user manager's persistence and the onboarding draft.
    const auto preferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>(
        [preferences] { return preferences; }, net.clock) };
    // The id 7 is sent as a number here and "pc" as text. Both must end up as strings, since the
    // tag is looked up as "7" and the final body carries "7".
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/interest-categories"),
        FakeResponse::envelope(Json::array({
            Json { { "code", "games" }, { "name", "游戏" },
                { "interests", Json::array({ Json { { "id", 7 }, { "name", "主机" } },
                                   Json { { "id", "pc" }, { "name", "端游" } } }) } },
            Json { { "code", "art" }, { "name", "绘画" },
                { "interests", Json::array({ Json { { "id", "ink" }, { "name", "国画" } } }) } },
        })));
    // The "url" and "asset_id" of this answer return in the onboarding request, which proves that
    // the upload ran first and its result was used.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/media/images"),
        FakeResponse::envelope(Json { { "url", "https://cdn.example/up.webp" }, { "asset_id", "asset-1" } }));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/onboarding"),
        FakeResponse::envelope(Json { { "id", 42 }, { "status", "normal" },
            { "profile", Json { { "nickname", "鹿" }, { "avatar_url", "https://cdn.example/up.webp" }, { "version", 3 } } } }));
    // The manager is handed over by pointer, so it is declared before the container and outlives
    // it.
    ProviderContainer container(std::vector<ProviderOverride> {
        networkClientProvider.overrideWithValue(net.client()),
        qnUserManagerProvider.overrideWithValue(&manager),
        onboardingPreferencesProvider.overrideWithValue(preferences),
    });
    // The session starts at "complete_profile"; the move to "entry_home" is what the test later
    // waits for.
    const auto store = container.read(sessionStoreProvider.notifier());
    store->setSession(QStringLiteral("acc"), QStringLiteral("complete_profile"), QStringLiteral("ref"),
        { .persist = false, .userId = QStringLiteral("42") });
    QNUser user;
    user.id = QStringLiteral("42");
    user.status = QStringLiteral("normal");
    runTask(manager.cacheLoginUser(user));
    // What the complete-profile page leaves behind: a restored draft (a drawn built-in avatar) with the nickname.
    const auto onboarding = container.read(onboardingViewModelProvider.notifier());
    // The draft is restored before the nickname is set, so the restored values can't replace it.
    runTask(onboarding->initialize());
    onboarding->updateProfile(QStringLiteral("鹿"));

    {
        // The page lives in its own block, so it is destroyed before the checks below while the
        // container it uses is still alive.
        SelectInterestsPage page(container, std::make_shared<OnboardingLogoutViewModel>(container));
        page.resize(390, 800);
        page.show();
        runUntil([&] { return page.findChild<QPushButton *>(QStringLiteral("interest-tag-ink")) != nullptr; });
        // Chosen in a different order from the catalogue, which lists 7, pc, ink; the order in the
        // request therefore shows the order of the taps.
        for (const QString &id : { QStringLiteral("ink"), QStringLiteral("pc"), QStringLiteral("7") }) {
            page.findChild<QPushButton *>(QStringLiteral("interest-tag-") + id)->click();
            drainEvents();
        }
        ASSERT_TRUE(page.completeButton()->isEnabled());
        page.completeButton()->click();
        // A second tap during the submission; the single PUT counted below shows that it had no
        // effect.
        page.completeButton()->click();
        // The session moves on before the page is known to have finished, so the second wait keeps
        // the page alive until its submission has ended.
        runUntil([&] { return store->state().nextStep == QStringLiteral("entry_home"); });
        runUntil([&] { return !page.submitting(); });
    }

    ASSERT_EQ(net.server.requestCount(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/onboarding")), 1);
    // The recorded list also holds the catalogue fetch and the upload, so the PUT is picked out by
    // method. The count of one asserted above makes the match unambiguous.
    std::optional<testsupport::RecordedRequest> put;
    for (const auto &request : net.server.requests()) {
        if (request.method == QStringLiteral("PUT"))
            put = request;
    }
    ASSERT_TRUE(put);
    // Compared as raw text, so the order of the keys and the absence of others are checked along
    // with the values.
    EXPECT_EQ(put->body.toStdString(), std::string(R"({"nickname":"鹿","interest_ids":["ink","pc","7"],)"
                                                   R"("avatar_asset_id":"asset-1","avatar_url":"https://cdn.example/up.webp"})"));
    EXPECT_EQ(store->state().nextStep, QStringLiteral("entry_home"));
    EXPECT_TRUE(store->state().isAuthenticated());
    EXPECT_EQ(store->state().userId, QStringLiteral("42"));
}

} // namespace
