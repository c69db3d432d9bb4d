/*
 * Drives the creator settings view model against a fake server to pin down how an interest change
 * is sent: which Idempotency-Key goes with it, and what happens when two submissions overlap. Each
 * test loads the settings through the provider container, submits changes through the notifier it
 * gets back, and then judges them by the requests the server recorded. The settings answer carries
 * interest version 2, the same number the tests hand in on submit.
 */
#include "viewmodels/creator/creator_settings_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_settings_providers.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kInterestPath = QStringLiteral("/api/v1/me/creator-interest-change-requests");

class CreatorSettingsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/creator-settings"),
            FakeResponse::envelope(Json { { "creator_interest_version", 2 }, { "version", 5 } }));
    }

    // Waits until the settings have arrived, so a submission starts from a loaded state. The value
    // of the future is dropped because only its completion matters here.
    std::shared_ptr<CreatorSettingsViewModel> loaded()
    {
        auto holder = container.read(creatorSettingsViewModelProvider.notifier());
        (void)runTask(holder->future());
        return holder;
    }

    // Keys come back in the order the server recorded the requests, so a test can compare
    // neighbouring submissions by index. The settings read is left out by its path.
    QList<QByteArray> sentKeys() const
    {
        QList<QByteArray> keys;
        for (const RecordedRequest &request : f.server.requests()) {
            if (request.path == kInterestPath)
                keys.append(request.header("Idempotency-Key"));
        }
        return keys;
    }

    // Has to stay above the container: members are initialised in declaration order, and the
    // container's initialiser already calls f.client().
    NetworkClientFixture f;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(f.client()) } };
};

// A failed change retried as it was sends the same key; after a success, or with another choice, a new one.
TEST_F(CreatorSettingsViewModelTest, AnInterestChangeKeepsItsKeyWhileTheSameIntentIsRetried)
{
    auto holder = loaded();
    const SessionIdentity identity = holder->currentSessionIdentity();
    const QStringList base { QStringLiteral("1") };
    const QStringList chosen { QStringLiteral("1"), QStringLiteral("4") };
    f.server.on(QStringLiteral("POST"), kInterestPath, FakeResponse::json(503, Json::object()));
    EXPECT_ANY_THROW(runTask(holder->submitInterestChange(base, 2, identity, chosen)));
    EXPECT_FALSE(holder->state().hasError()) << "the page reports the failure itself";
    EXPECT_ANY_THROW(runTask(holder->submitInterestChange(base, 2, identity, chosen)));
    // Answers the same path with a success from here on, so the third submission is a retry that
    // gets through.
    f.server.on(QStringLiteral("POST"), kInterestPath, FakeResponse::envelope(Json { { "status", "pending" } }));
    runTask(holder->submitInterestChange(base, 2, identity, chosen));
    EXPECT_EQ(holder->state().value().pendingInterestChange->status, QStringLiteral("pending"));
    // Base, version and choice equal those of the request that just succeeded, so only that
    // success can account for a new key.
    runTask(holder->submitInterestChange(base, 2, identity, chosen));
    runTask(holder->submitInterestChange(base, 2, identity, { QStringLiteral("4") }));
    // With keys named A, B and C, the five submissions send A (fails), A (fails), A (succeeds), B
    // (same choice after the success) and C (only "4" chosen).
    const QList<QByteArray> keys = sentKeys();
    ASSERT_EQ(keys.size(), 5);
    EXPECT_EQ(keys.at(0), keys.at(1));
    EXPECT_EQ(keys.at(1), keys.at(2));
    EXPECT_NE(keys.at(2), keys.at(3)) << "a success forgets the attempt";
    EXPECT_NE(keys.at(3), keys.at(4));
}

// Two quick submissions send one request; the second answers with the first one's outcome.
TEST_F(CreatorSettingsViewModelTest, ASecondSubmissionJoinsTheOneInFlight)
{
    auto holder = loaded();
    const SessionIdentity identity = holder->currentSessionIdentity();
    // The delay keeps the first request open while the second submission is made.
    f.server.on(QStringLiteral("POST"), kInterestPath,
        FakeResponse::envelope(Json { { "status", "pending" } }).withDelay(50));
    auto first = holder->submitInterestChange({}, 2, identity, { QStringLiteral("1") });
    // Picks another choice than the first on purpose: joining depends on a request being in
    // flight, not on both asking for the same thing.
    auto second = holder->submitInterestChange({}, 2, identity, { QStringLiteral("9") });
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(sentKeys().size(), 1);
}

} // namespace
