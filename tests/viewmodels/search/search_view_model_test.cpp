/*
 * Checks that the search page's state is built from the server's hot keywords and the locally
 * stored history, that later changes to the history happen in place, and that a failed keyword
 * request becomes an error.
 */
#include "api/client/network_client_fixture.h"
#include "api/search/search_repository.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "support/run_task.h"
#include "viewmodels/search/search_view_model.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

TEST(SearchViewModelTest, BuildsFromHotKeywordsAndHistoryAndChangesWithoutLoading)
{
    testsupport::NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/search/hot_keywords"),
        FakeResponse::envelope(Json { { "keywords", Json::array({ "猫", "摄影" }) } }));
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    // Stored before the model is built, so that the build has a history to find.
    preferences->setStringList(NetworkSearchRepository::kHistoryKey, { QStringLiteral("吉他"), QStringLiteral("早茶") });
    SearchViewModel model(std::make_shared<NetworkSearchRepository>(net.client(), preferences));
    // Nothing is recorded before a state is held.
    EXPECT_FALSE(model.submit(QStringLiteral("猫")));
    testsupport::runTask(model.build());
    ASSERT_TRUE(model.state().hasValue());
    EXPECT_EQ(model.state().value().hotKeywords, (QStringList { "猫", "摄影" }));

    QList<bool> loading;
    // Subscribed after the build, so the list records the changes below and not the first load.
    model.subscribe(&model, [&loading](const AsyncValue<SearchViewState> &state) { loading << state.isLoading(); });
    EXPECT_FALSE(model.submit(QStringLiteral("   ")));
    // The trimmed query is already in the history, so it moves to the front instead of appearing
    // twice: 吉他, 早茶 becomes 早茶, 吉他.
    EXPECT_TRUE(model.submit(QStringLiteral(" 早茶 ")));
    EXPECT_EQ(model.state().value().query, "早茶");
    EXPECT_EQ(model.state().value().history, (QStringList { "早茶", "吉他" }));
    model.removeHistory(QStringLiteral("吉他"));
    EXPECT_EQ(model.state().value().history, QStringList { "早茶" });
    model.clearHistory();
    EXPECT_TRUE(model.state().value().history.isEmpty());
    // None of the accepted changes passed through a loading state, so the page does not flicker.
    EXPECT_FALSE(loading.contains(true));
}

TEST(SearchViewModelTest, HotKeywordsThatFailMakeTheStateAnError)
{
    testsupport::NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/search/hot_keywords"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" }, { "data", nullptr } }));
    SearchViewModel model(
        std::make_shared<NetworkSearchRepository>(net.client(), std::make_shared<InMemoryPreferencesStore>()));
    // The task ends normally although the request failed; the failure is found in the state.
    testsupport::runTask(model.build());
    EXPECT_TRUE(model.state().hasError());
    EXPECT_FALSE(model.state().hasValue());
}

} // namespace
