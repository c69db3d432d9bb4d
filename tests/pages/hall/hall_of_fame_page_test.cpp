/*
 * Checks the hall of fame page together with its view model over a fake network, plus the pure
 * helpers that format counts, activity and scopes. SetUp registers working replies for creators,
 * categories and summaries, and a test may replace one before it builds the page. The container
 * hands the page a ready session and the fixture's network client. From there a test acts through
 * widgets and keys, waits for the view model's state or the list to change, and reads the recorded
 * requests to see what was asked for.
 */
#include "pages/hall/hall_of_fame_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/creator/hall_summary_repository.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/hall/hall_ranking_delegate.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/hall/hall_of_fame_view_model.h"

#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runUntil;

namespace {

// Creators 1 to 12 in a single page of results. Sorting by followers adds 1 to each count, so
// creator 3 has 3001 followers instead of 3000 and the two replies differ.
Json hallPageCreators(const QString &sort)
{
    Json items = Json::array();
    for (int id = 1; id <= 12; ++id) {
        items.push_back(Json { { "id", id }, { "display_name", "创作者" + std::to_string(id) },
            { "follower_count", id * 1000 + (sort == QStringLiteral("followers") ? 1 : 0) }, { "post_count", 3 },
            { "intro", "记录生活" }, { "is_self", id == 2 },
            { "main_interests", Json::array({ Json { { "name", "美食" } } }) } });
    }
    return Json { { "items", items }, { "has_more", false } };
}

class HallOfFamePageTest : public testing::Test {
protected:
    // The creators reply depends on the requested sort; a request without one gets the plain
    // counts.
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators"), [](const RecordedRequest &request) {
            return FakeResponse::envelope(hallPageCreators(request.queryValue(QStringLiteral("sort")).value_or(QString())));
        });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/interest-categories"),
            FakeResponse::envelope(Json::array({ Json { { "code", "food" }, { "name", "美食" },
                { "interests", Json::array({ Json { { "id", "1" }, { "name", "烘焙" } } }) } } })));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creator-hall-summaries"),
            [](const RecordedRequest &request) {
                Json items = Json::array();
                // Each requested id gets a summary, so the reply always matches the cards asked
                // about. Splitting an empty string still yields one empty piece, so a request
                // without ids would get a single item with id 0.
                for (const QString &id : request.queryValue(QStringLiteral("creator_ids")).value_or(QString()).split(u','))
                    items.push_back(Json { { "creator_id", id.toLongLong() },
                        { "recent_login", Json { { "bucket", "within_15m" }, { "valid_for_seconds", 60 } } } });
                return FakeResponse::envelope(Json { { "items", items } });
            });
    }

    // Counts requests by path alone, whatever their method or query.
    [[nodiscard]] int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const RecordedRequest &request : net.server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    // Declared before the container, which holds its client, so the network outlives the
    // container.
    testsupport::NetworkClientFixture net;
    // Overriding the initial tokens starts the test with a session already in place, so no login
    // is needed.
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(net.client()) } };
};

TEST(HallOfFamePageHelpersTest, CountsAndScopes)
{
    // Below 10000 a count is written in full; from there it is divided by 10000 and given one
    // decimal, so 12345 becomes 1.2万. The last value is one more than a signed 32-bit integer
    // holds: 2147483648 / 10000 = 214748.3648, shown as 214748.4.
    const struct {
        qint64 count;
        const char *text;
    } counts[] = { { 0, "0" }, { 9999, "9999" }, { 10000, "1.0万" }, { 12345, "1.2万" }, { 2147483648, "214748.4万" } };
    for (const auto &c : counts)
        EXPECT_EQ(HallRankingDelegate::compactCount(c.count), QString::fromUtf8(c.text));
    // 4 × (4 × 14 + 24) + 24 = 344.
    EXPECT_TRUE(HallOfFamePage::quickSortsShareWidth(344, 14));
    // One pixel less than the 344 worked out above is already too narrow.
    EXPECT_FALSE(HallOfFamePage::quickSortsShareWidth(343, 14));
    // A missing category is spelled "null" in the scope, so scopes with and without a category
    // differ.
    EXPECT_EQ(HallOfFamePage::summaryScope(2, std::nullopt, 0), QStringLiteral("hall:2:null:0"));
    EXPECT_EQ(HallOfFamePage::summaryScope(0, QStringLiteral("food"), 3), QStringLiteral("hall:0:food:3"));

    HallActivity none;
    none.latestPostState = QStringLiteral("none");
    EXPECT_EQ(HallRankingDelegate::activityLines(none, Instant::fromMicros(0)), QStringList { QStringLiteral("暂无已发布作品") });
    HallActivity recent;
    recent.latestPostState = QStringLiteral("available");
    recent.publishedPosts7d = 2;
    recent.publishedPosts30d = 5;
    recent.lastPublishedAt = Instant::fromMicros(0);
    // The second argument is the current time, so five minutes past the publishing time gives
    // "5分钟前" whatever the real clock says.
    EXPECT_EQ(HallRankingDelegate::activityLines(recent, Instant::fromMicros(0) + std::chrono::minutes(5)),
        (QStringList { QStringLiteral("最近发布：5分钟前"), QStringLiteral("近7天发布 2 篇"), QStringLiteral("近30天发布 5 篇") }));
}

// Categories that failed to load are read again by the page's retry, and the tab of the route's category shows.
TEST_F(HallOfFamePageTest, ARetryReadsTheFailedCategoriesAgain)
{
    const QString categories = QStringLiteral("/api/v1/interest-categories");
    // This replaces the handler from SetUp, and has to happen before the page exists so that its
    // first read fails.
    net.server.on(QStringLiteral("GET"), categories, FakeResponse::json(500, Json { { "code", 50000 }, { "data", nullptr } }));
    HallOfFamePage page(container, QStringLiteral("food"), nullptr);
    page.resize(480, 800);
    page.show();
    QPushButton *retry = nullptr;
    // The button is looked up on every pass, since it may not exist yet or may still be hidden.
    runUntil([&] {
        retry = page.findChild<QPushButton *>(QStringLiteral("hall-retry"));
        return retry && retry->isVisible();
    });
    // Fixes the starting count at one, so the two awaited below can only come from the click.
    ASSERT_EQ(requestsTo(categories), 1);

    net.server.on(QStringLiteral("GET"), categories,
        FakeResponse::envelope(Json::array({ Json { { "code", "food" }, { "name", "美食" },
            { "interests", Json::array({ Json { { "id", "1" }, { "name", "烘焙" } } }) } } })));
    retry->click();
    runUntil([&] { return requestsTo(categories) == 2 && page.listView()->isVisible(); });
}

TEST_F(HallOfFamePageTest, ShowsTheRankingAndReportsVisibleCards)
{
    HallOfFamePage page(container, QStringLiteral("unknown"), nullptr);
    page.resize(480, 800);
    page.show();
    runUntil([&] { return page.listView()->isVisible() && page.listView()->model()->rowCount() == 12; });
    // An unknown route category falls back to "全部" once the categories are there.
    runUntil([&] { return page.viewModel()->state().value().selection.category == std::nullopt; });
    // Row 2 is the third entry because rows count from zero.
    EXPECT_EQ(page.listView()->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("当前结果第3名 创作者3"));
    runUntil([&] { return requestsTo(QStringLiteral("/api/v1/creator-hall-summaries")) == 1; });
    // Takes a copy of the first summary request. Should none match, the empty request returned
    // yields one blank id, and the check for "1" fails.
    const RecordedRequest summaries = [&] {
        for (const RecordedRequest &request : net.server.requests())
            if (request.path == QStringLiteral("/api/v1/creator-hall-summaries"))
                return request;
        return RecordedRequest {};
    }();
    const QStringList ids = summaries.queryValue(QStringLiteral("creator_ids")).value_or(QString()).split(u',');
    EXPECT_EQ(ids.front(), QStringLiteral("1"));
    // All 12 creators are in the model, but an 800 pixel high page cannot show them all.
    EXPECT_LT(ids.size(), 12) << "only cards on screen are asked for";

    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("hall-sort-followers")), Qt::LeftButton);
    // The state is tested for a value before it is read, since a new sort starts another load.
    runUntil([&] {
        const auto &state = page.viewModel()->state();
        return state.hasValue() && state.value().selection.sort == HomeCreatorSort::followers && state.value().hasLoaded;
    });
    // The new sort is fetched from the server, not applied to the rows already held.
    EXPECT_EQ(net.server.requests().back().path, QStringLiteral("/api/v1/creators"));

    // The arrow keys move between the category tabs, and not past either end.
    QTest::keyClick(&page, Qt::Key_Left);
    // "全部" is the first tab, so Left leaves the selection without a category.
    EXPECT_EQ(page.viewModel()->state().value().selection.category, std::nullopt);
    QTest::keyClick(&page, Qt::Key_Right);
    runUntil([&] { return page.viewModel()->state().value().selection.category == QStringLiteral("food"); });
    QTest::keyClick(&page, Qt::Key_Right);
    // "food" is the only category served and therefore the last tab, so a second Right changes
    // nothing.
    EXPECT_EQ(page.viewModel()->state().value().selection.category, QStringLiteral("food"));
}

} // namespace
