/*
 * Checks one tab of the search results, and the text helpers its rows are shown with. A tab owns a
 * paged store that loads over the loopback server; the tests start it, wait for the first page and
 * compare the row keys in order. Follow and join act on rows already loaded, and they are started
 * twice to show that a repeat sends nothing. A changed keyword empties the same store and loads it
 * again. The last two tests need no server and work from tables of input and expected output.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "viewmodels/search/search_result_text.h"
#include "viewmodels/search/search_results_tab_view_model.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kResultsPath = QStringLiteral("/api/v1/search/results");

// The follower count is fixed at 10, so the 11 in the follow test can be told from the loaded
// value.
Json creator(qint64 id, bool following = false)
{
    return Json { { "id", id }, { "display_name", "团子的猫日记" }, { "follower_count", 10 }, { "is_following", following } };
}

Json post(qint64 id)
{
    return Json { { "id", id }, { "title", "猫的一天" }, { "content", "……" } };
}

// A reply of the results path: posts lists carry their comments' presentation rule.
FakeResponse results(Json data)
{
    data["comment_presentation"] = "v2";
    return FakeResponse::envelope(data);
}

class SearchResultsTabTest : public ::testing::Test {
protected:
    // Signs user 77 in before a tab exists, without writing the session to storage.
    void SetUp() override
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a77"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("77") });
        testsupport::drainEvents();
    }

    [[nodiscard]] QList<RecordedRequest> sent(const QString &path) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &request : net.server.requests())
            if (request.path == path)
                out << request;
        return out;
    }

    // Flattens the rows to keys such as "creator:1", or "header:creators" for a heading, so one
    // comparison covers kinds, ids and order.
    static QStringList keys(const PagedStore &store)
    {
        QStringList out;
        for (const PagedItem &item : store.items())
            out << item.key;
        return out;
    }

    // The server fixture comes before the container, which takes its client from it and must be
    // destroyed first.
    testsupport::NetworkClientFixture net;
    ProviderContainer container { { networkClientProvider.overrideWithValue(net.client()) } };
};

TEST_F(SearchResultsTabTest, TheCombinedTabGrowsInPostsOnlyAndStopsOnARepeatedCursor)
{
    // The presence of a cursor tells the two pages apart. Both name "c1" as the next one, which
    // would page forever if the store followed it blindly.
    net.server.on(QStringLiteral("GET"), kResultsPath, [](const RecordedRequest &request) {
        const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
        if (!cursor)
            return results(Json { { "creators", cursorPage(Json::array({ creator(1) })) },
                { "contents", cursorPage(Json::array({ post(11), post(12) }), "c1") } });
        // The next answer brings other creators, repeats a post and names its own cursor again.
        return results(Json { { "creators", cursorPage(Json::array({ creator(2) })) },
            { "contents", cursorPage(Json::array({ post(12), post(13) }), "c1") } });
    });
    SearchResultsTabViewModel tab(container, QStringLiteral(" 猫 "), SearchScope::All);
    tab.store()->start();
    testsupport::runUntil([&] { return tab.store()->firstPageLoaded(); });
    // The blanks around the keyword are trimmed before it is sent.
    EXPECT_EQ(sent(kResultsPath).at(0).queryValue(QStringLiteral("keyword")), "猫");
    EXPECT_EQ(sent(kResultsPath).at(0).queryValue(QStringLiteral("scope")), "all");
    EXPECT_EQ(keys(*tab.store()),
        (QStringList { "header:creators", "creator:1", "header:contents", "content:11", "content:12" }));

    // From the second page the tab takes post 13 alone: creator 2 is ignored, because this tab
    // pages through contents, and post 12 is already listed.
    testsupport::runTask(tab.store()->moreSettled());
    EXPECT_EQ(sent(kResultsPath).last().queryValue(QStringLiteral("cursor")), "c1");
    EXPECT_EQ(keys(*tab.store()),
        (QStringList { "header:creators", "creator:1", "header:contents", "content:11", "content:12", "content:13" }));
    // The same cursor again ends the list.
    EXPECT_FALSE(tab.store()->nextCursor());
}

TEST_F(SearchResultsTabTest, AFollowChangesThisTabsCopyAndAQuickSecondTapSendsNothing)
{
    net.server.on(
        QStringLiteral("GET"), kResultsPath, results(Json { { "creators", cursorPage(Json::array({ creator(7) })) } }));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/7"),
        FakeResponse::envelope(Json { { "is_following", true }, { "follower_count", 11 }, { "changed", true } }));
    // Two tabs over the same answer hold their own copies of creator 7, so a change in one can be
    // checked against the other.
    SearchResultsTabViewModel tab(container, QStringLiteral("猫"), SearchScope::Creators);
    SearchResultsTabViewModel combined(container, QStringLiteral("猫"), SearchScope::All);
    tab.store()->start();
    combined.store()->start();
    testsupport::runUntil([&] { return tab.store()->firstPageLoaded() && combined.store()->firstPageLoaded(); });

    // Both calls are made before the event loop runs again, so the second finds the first still
    // waiting for its reply. Had it gone through, it would have sent another request to the same
    // path.
    auto first = tab.toggleFollow(7);
    auto second = tab.toggleFollow(7);
    testsupport::runTask(std::move(second));
    testsupport::runTask(std::move(first));
    EXPECT_EQ(sent(QStringLiteral("/api/v1/me/followed-creators/7")).size(), 1);
    // Row 0 is the creator itself, as this tab has no heading row. The pointer is checked first,
    // because a row of another type would have no such value.
    const SearchResultRow *row = pagedValue<SearchResultRow>(tab.store()->at(0).value);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->creator.isFollowing);
    EXPECT_EQ(row->creator.followerCount, 11);
    // In the combined tab a heading comes first, so the row is looked up by key. The check on the
    // index keeps at() from being called with a key that was not found.
    const qsizetype other = combined.store()->indexOfKey(QStringLiteral("creator:7"));
    ASSERT_GE(other, 0);
    EXPECT_FALSE(pagedValue<SearchResultRow>(combined.store()->at(other).value)->creator.isFollowing);
}

TEST_F(SearchResultsTabTest, AJoinRunsOnceAndAFailureSaysSoAndKeepsTheCard)
{
    net.server.on(QStringLiteral("GET"), kResultsPath,
        results(Json { { "communities",
            cursorPage(Json::array({ Json {
                { "id", 206 }, { "name", "猫咪星球" }, { "viewer", Json { { "is_joined", false } } } } })) } }));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/communities/206/membership"),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" }, { "data", nullptr } }));
    SearchResultsTabViewModel tab(container, QStringLiteral("猫"), SearchScope::Communities);
    tab.store()->start();
    testsupport::runUntil([&] { return tab.store()->firstPageLoaded(); });
    auto first = tab.join(206);
    // The id is marked before the coroutine first suspends, and that mark is what turns the second
    // join away.
    EXPECT_TRUE(tab.state().joining.contains(206));
    testsupport::runTask(tab.join(206));
    testsupport::runTask(std::move(first));
    EXPECT_EQ(sent(QStringLiteral("/api/v1/communities/206/membership")).size(), 1);
    EXPECT_FALSE(tab.state().joining.contains(206));
    // The tab shows its own text, not the server's message. The id is unmarked after the failure
    // too, so a later tap can try again.
    EXPECT_EQ(tab.state().snack, SearchResultsTabViewModel::kJoinFailed);
    EXPECT_FALSE(pagedValue<SearchResultRow>(tab.store()->at(0).value)->community.viewer.isJoined);
}

TEST_F(SearchResultsTabTest, ANewKeywordDropsTheRowsAndAnEmptyOneAsksNothing)
{
    net.server.on(QStringLiteral("GET"), kResultsPath, [](const RecordedRequest &request) {
        // Maps the keyword to a post id, so the key of the row shows which keyword the page was
        // loaded for.
        const qint64 id = request.queryValue(QStringLiteral("keyword")) == QStringLiteral("猫") ? 1 : 2;
        return results(Json { { "contents", cursorPage(Json::array({ post(id) })) } });
    });
    SearchResultsTabViewModel tab(container, QStringLiteral("猫"), SearchScope::Content);
    tab.store()->start();
    testsupport::runUntil([&] { return tab.store()->firstPageLoaded(); });
    EXPECT_EQ(keys(*tab.store()), QStringList { "content:1" });
    tab.setKeyword(QStringLiteral(" 狗 "));
    // The old rows are gone before any event runs, so results of the former keyword do not stand
    // under the new one.
    EXPECT_EQ(tab.store()->count(), 0);
    // This wait relies on the keyword change having reset the loaded flag. Otherwise it would end
    // at once with an empty list.
    testsupport::runUntil([&] { return tab.store()->firstPageLoaded(); });
    EXPECT_EQ(keys(*tab.store()), QStringList { "content:2" });

    const qsizetype asked = sent(kResultsPath).size();
    tab.setKeyword(QStringLiteral("  "));
    // A blank keyword still ends in a loaded first page, though an empty one, so a screen waiting
    // for it is not left loading. The request count shows that the server was not asked.
    testsupport::runUntil([&] { return tab.store()->firstPageLoaded(); });
    EXPECT_EQ(tab.store()->count(), 0);
    EXPECT_EQ(sent(kResultsPath).size(), asked);
}

TEST(SearchResultTextTest, Counts)
{
    // From 10000 on, the number is counted in units of 万 with one rounded decimal, and a zero
    // decimal is dropped: 12345 gives 1.2, and 99999 rounds from 9.9999 to 10.
    const std::pair<qint64, const char *> cases[] = { { 0, "0" }, { 9999, "9999" }, { 10000, "1万" },
        { 12345, "1.2万" }, { 20000, "2万" }, { 99999, "10万" } };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(searchResultText::count(value), QString::fromUtf8(text)) << value;
}

TEST(SearchResultTextTest, HighlightsEveryOccurrenceWithinTheShownText)
{
    using searchResultText::Stretch;
    // A stretch is a start and a length in the title as shown, not in its lower-cased form.
    struct Case {
        QString text;
        QString keyword;
        QList<Stretch> expected;
    };
    // In "Cat and CAT" the second match starts at 8. Matches do not overlap: after the first two
    // of 猫猫猫 one character is left, too few for another. An empty keyword or text gives no
    // stretch.
    const Case cases[] = {
        { QStringLiteral("Cat and CAT"), QStringLiteral("cat"), { { 0, 3 }, { 8, 3 } } },
        { QStringLiteral("猫猫猫"), QStringLiteral("猫猫"), { { 0, 2 } } },
        { QStringLiteral("团子"), QString(), {} },
        { QString(), QStringLiteral("猫"), {} },
        // "İ" lower-cases to two units: the stretch still covers whole characters of the title.
        { QStringLiteral("İİ"), QStringLiteral("i"), { { 0, 1 }, { 1, 1 } } },
        { QStringLiteral("aİb"), QStringLiteral("İ"), { { 1, 1 } } },
        { QStringLiteral("xİ"), QStringLiteral("i"), { { 1, 1 } } },
    };
    for (const Case &c : cases) {
        const QList<Stretch> got = searchResultText::highlights(c.text, c.keyword);
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
        // Checked apart from the expected list, since a stretch measured in the longer lower-cased
        // text could reach past the end of the title.
        for (const Stretch &s : got)
            EXPECT_LE(s.start + s.length, c.text.size()) << c.text.toStdString();
    }
}

} // namespace
