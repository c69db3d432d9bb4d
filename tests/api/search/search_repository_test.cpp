/*
 * Exercises search on two sides: a history kept in local preferences, and hot keywords and results
 * fetched from a fake server. History calls are synchronous and return the list as it stands after
 * the change, which the tests compare directly and against the stored value. Network calls run
 * through runTask, after which the recorded request and the decoded data are checked. Decoding is
 * expected to be lenient, dropping or defaulting odd parts of a reply.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/search/search_repository.h"
#include "api/search/search_results_repository.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

// The test keeps its own pointer to the preferences store it hands to the history repository, so
// it can look at what was really saved. The store lives in memory and starts empty with each
// fixture.
struct SearchRepositoryFixture : testsupport::NetworkClientFixture {
    std::shared_ptr<NetworkClient> network = client();
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    NetworkSearchRepository history { network, preferences };
    NetworkSearchResultsRepository results { network };

    ~SearchRepositoryFixture() { endRequests(); }
};

TEST(SearchHistoryTest, NewestFirstTrimmedDistinctAndAtMostTwenty)
{
    SearchRepositoryFixture f;
    EXPECT_TRUE(f.history.loadHistory().isEmpty());
    (void)f.history.addHistory(QStringLiteral("猫"));
    (void)f.history.addHistory(QStringLiteral("Cat"));
    (void)f.history.addHistory(QStringLiteral("cat"));
    // Differing only in case keeps both; blanks store nothing.
    EXPECT_EQ(f.history.addHistory(QStringLiteral("   ")), (QStringList { "cat", "Cat", "猫" }));
    // An entry searched again moves to the top, trimmed.
    EXPECT_EQ(f.history.addHistory(QStringLiteral("  猫 ")), (QStringList { "猫", "cat", "Cat" }));
    // Reads the store directly, to show that the returned list was also saved, in the same order.
    EXPECT_EQ(f.preferences->getStringList(NetworkSearchRepository::kHistoryKey), (QStringList { "猫", "cat", "Cat" }));

    // Adds 21 distinct entries to a list that already holds three. With a limit of 20 the oldest
    // fall off the end: k20 down to k1 remain, while k0 and the three earlier words are gone.
    for (int i = 0; i < 21; ++i)
        (void)f.history.addHistory(QStringLiteral("k%1").arg(i));
    const QStringList full = f.history.loadHistory();
    ASSERT_EQ(full.size(), 20);
    EXPECT_EQ(full.first(), "k20");
    EXPECT_EQ(full.last(), "k1");

    EXPECT_EQ(f.history.removeHistory(QStringLiteral("k20")).first(), "k19");
    EXPECT_TRUE(f.history.clearHistory().isEmpty());
    // Clearing removes the key itself instead of saving an empty list under it.
    EXPECT_FALSE(f.preferences->contains(NetworkSearchRepository::kHistoryKey));
}

TEST(SearchHotKeywordsTest, KeepsTrimmedTextsAndNumbersInOrder)
{
    // Null and empty entries are skipped, and the number 42 becomes the text "42". A keywords
    // value that isn't an array, or is missing, gives an empty list and no error.
    const std::pair<Json, QStringList> cases[] = {
        { Json { { "keywords", Json::array({ "  猫 ", nullptr, "", 42 }) } }, { "猫", "42" } },
        { Json { { "keywords", "猫" } }, {} },
        { Json::object(), {} },
    };
    for (const auto &[data, expected] : cases) {
        // A new fixture for each case keeps routes and preferences from leaking into the next.
        SearchRepositoryFixture f;
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/search/hot_keywords"), FakeResponse::envelope(data));
        EXPECT_EQ(testsupport::runTask(f.history.fetchHotKeywords()), expected) << data.dump();
    }
}

TEST(SearchResultsRepositoryTest, SendsScopeAndCursorAndDecodesOnlyObjectPages)
{
    SearchRepositoryFixture f;
    // Of the three sections just contents is an object. Creators is null and communities is an
    // array, so both must decode as absent, not as empty pages. The extra comment_presentation key
    // must do no harm.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/search/results"),
        FakeResponse::envelope(Json { { "keyword", "猫" }, { "creators", nullptr },
            { "contents", Json { { "items", Json::array({ Json { { "id", 5 }, { "title", "团子" } } }) },
                              { "next_cursor", "n1" }, { "has_more", true } } },
            { "communities", Json::array() }, { "comment_presentation", "v2" } }));
    const SearchResultsData data = testsupport::runTask(f.results.search(QStringLiteral("猫"), SearchScope::Creators));
    // The scope asked for goes out in its API text, although the decoded scope below comes from
    // the reply and not from the request.
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("scope")), "creators");
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("keyword")), "猫");
    EXPECT_FALSE(f.server.requests().last().queryValue(QStringLiteral("cursor")));
    EXPECT_EQ(data.scope, SearchScope::All); // no scope in the reply
    EXPECT_FALSE(data.creators);
    ASSERT_TRUE(data.contents);
    // Stops at ASSERT_TRUE above if contents is absent, since it is dereferenced from here on.
    EXPECT_EQ(data.contents->items.at(0).id, 5);
    EXPECT_EQ(data.contents->nextCursor, "n1");
    EXPECT_FALSE(data.communities);

    (void)testsupport::runTask(f.results.search(QStringLiteral("猫"), SearchScope::All, QString()));
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("scope")), "all");
    // An explicit null cursor is treated like an omitted one, so callers can pass on whatever they
    // hold for the first page.
    EXPECT_FALSE(f.server.requests().last().queryValue(QStringLiteral("cursor")));
    (void)testsupport::runTask(f.results.search(QStringLiteral("猫"), SearchScope::Content, QStringLiteral("n1")));
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("cursor")), "n1");
}

TEST(SearchScopeTest, ReadsOnlyExactApiTexts)
{
    // Matching is exact. A different case, an empty text and an unknown word each fall back to All
    // instead of failing.
    const std::pair<const char *, SearchScope> cases[] = { { "communities", SearchScope::Communities },
        { "creators", SearchScope::Creators }, { "content", SearchScope::Content }, { "all", SearchScope::All },
        { "Communities", SearchScope::All }, { "", SearchScope::All }, { "people", SearchScope::All } };
    for (const auto &[text, scope] : cases)
        EXPECT_EQ(searchScope::fromApiValue(QString::fromUtf8(text)), scope) << text;
}

} // namespace
