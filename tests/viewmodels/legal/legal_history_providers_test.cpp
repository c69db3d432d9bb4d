/*
 * Runs the legal history provider against the fake server to check the request sent for a cursor
 * and the refusal of a bad page. Each test registers the answer, signs in, listens to the provider
 * and then waits for its future.
 */
#include "viewmodels/legal/legal_history_providers.h"

#include "support/run_task.h"
#include "viewmodels/legal/legal_history_fixture.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

TEST(LegalHistoryProvider, AsksTheVersionTwoEndpointWithTheCursor)
{
    legaltest::LegalHistoryFixture fixture;
    fixture.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/legal-consents"), [](const RecordedRequest &request) {
        // The two pages differ in size, one item against two, so the item count shows which branch
        // answered.
        const auto before = request.queryValue(QStringLiteral("before"));
        return FakeResponse::envelope(legaltest::historyPage(before ? QString() : QStringLiteral("17"), before ? 2 : 1));
    });
    fixture.signIn("7");

    auto subscription = fixture.container->listen(legalHistoryProvider(QString()), [](const AsyncValue<Json> &) {});
    const Json newest = testsupport::runTask(fixture.container->future(legalHistoryProvider(QString())));
    EXPECT_EQ(newest.at("next_cursor"), "17");
    auto older = fixture.container->listen(legalHistoryProvider(QStringLiteral("17")), [](const AsyncValue<Json> &) {});
    const Json page = testsupport::runTask(fixture.container->future(legalHistoryProvider(QStringLiteral("17"))));
    EXPECT_EQ(page.at("items").size(), 2U);

    // Listening and then awaiting the same cursor share one request, so two cursors make two
    // requests.
    ASSERT_EQ(fixture.server.requests().size(), 2);
    // An empty cursor leaves the before parameter out altogether.
    EXPECT_TRUE(fixture.server.requests().at(0).rawQuery.isEmpty());
    EXPECT_EQ(fixture.server.requests().at(1).rawQuery, QStringLiteral("before=17"));
}

TEST(LegalHistoryProvider, AMalformedPageIsAnError)
{
    legaltest::LegalHistoryFixture fixture;
    // Only the cursor is bad: 012 has a leading zero, where 17 was accepted above.
    Json bad = legaltest::historyPage(QStringLiteral("012"));
    fixture.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/legal-consents"), FakeResponse::envelope(bad));
    fixture.signIn("7");
    auto subscription = fixture.container->listen(legalHistoryProvider(QString()), [](const AsyncValue<Json> &) {});
    EXPECT_ANY_THROW(testsupport::runTask(fixture.container->future(legalHistoryProvider(QString()))));
}

} // namespace
