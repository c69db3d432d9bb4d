/*
 * Checks how an installation id and its time of first opening are kept in preferences. One test
 * starts from an empty store and observes twice, the other plants a stored pair first and looks at
 * what comes back. The stored time decides the outcome: an unreadable one discards the pair, a
 * readable one keeps it.
 */
#include "services/companion/companion_installation.h"

#include "platform/storage/in_memory_preferences_store.h"

#include "support/fake_clock.h"
#include "support/run_task.h"
#include "support/uuid_v4.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(CompanionInstallationTest, FirstObservationIsStoredAndReturnedByEveryLaterOne)
{
    testsupport::FakeClock clock;
    InMemoryPreferencesStore preferences;
    const CompanionInstallation first = testsupport::runTask(CompanionInstallation::observe(preferences, clock));
    EXPECT_TRUE(testsupport::isUuidV4(first.installationId)) << first.installationId.toStdString();
    EXPECT_EQ(first.firstOpenAt, clock.now());
    EXPECT_EQ(preferences.getString(CompanionInstallation::kIdKey), first.installationId);
    EXPECT_EQ(preferences.getString(CompanionInstallation::kFirstObservedKey), QStringLiteral("2024-01-01T00:00:00.000Z"));

    // Moving the clock exposes a rewrite: had the second call recorded a new pair, firstOpenAt
    // would be five hours later.
    clock.advance(std::chrono::hours(5));
    EXPECT_EQ(testsupport::runTask(CompanionInstallation::observe(preferences, clock)), first);
}

TEST(CompanionInstallationTest, BrokenOrMissingTimeReplacesThePairAndAnEmptyIdCountsAsPresent)
{
    testsupport::FakeClock clock;
    InMemoryPreferencesStore preferences;
    ASSERT_TRUE(preferences.setString(CompanionInstallation::kIdKey, QStringLiteral("kept-id")));
    // Not an ISO time, so the id beside it is dropped too and the new pair starts at the clock's
    // present time.
    ASSERT_TRUE(preferences.setString(CompanionInstallation::kFirstObservedKey, QStringLiteral("yesterday")));
    const CompanionInstallation replaced = testsupport::runTask(CompanionInstallation::observe(preferences, clock));
    EXPECT_NE(replaced.installationId, QStringLiteral("kept-id"));
    EXPECT_EQ(replaced.firstOpenAt, clock.now());

    ASSERT_TRUE(preferences.setString(CompanionInstallation::kIdKey, QString()));
    // With a readable time the id is returned as stored, although it is empty.
    ASSERT_TRUE(preferences.setString(CompanionInstallation::kFirstObservedKey, QStringLiteral("2023-05-01T08:00:00Z")));
    const CompanionInstallation stored = testsupport::runTask(CompanionInstallation::observe(preferences, clock));
    EXPECT_EQ(stored.installationId, QString());
    EXPECT_EQ(stored.firstOpenAt, *Instant::parseIso(QStringLiteral("2023-05-01T08:00:00Z")));
}

} // namespace
