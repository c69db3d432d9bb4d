/*
 * Tests how the completed version of the intro guide is read at start, held by the store and
 * written back. The version in the preferences becomes the store's initial state, and the same
 * persistence takes later writes. complete() changes the state first and writes afterwards, so a
 * failed write shows only at the next start, when the old version is read again.
 */
#include "stores/onboarding/intro_guide_store.h"

#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/onboarding/intro_guide_persistence.h"
#include "stores/onboarding/intro_guide_providers.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::runTask;

namespace {

// Spelled out here so that a changed key fails the test; installations that stored the version
// under this name would otherwise read 0 again.
const QString kIntroGuideKey = QStringLiteral("marovane_intro_guide_version");

TEST(IntroGuidePersistenceTest, PreferencesReadZeroUnlessAnIntegerIsStored)
{
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    SharedPreferencesIntroGuidePersistence persistence(preferences);
    EXPECT_EQ(persistence.readCompletedVersion(), 0);

    // The text "1" is not converted: a value of the wrong type reads like a missing one.
    ASSERT_TRUE(preferences->setString(kIntroGuideKey, QStringLiteral("1")));
    EXPECT_EQ(persistence.readCompletedVersion(), 0);

    runTask(persistence.writeCompletedVersion(1));
    EXPECT_EQ(preferences->getInt(kIntroGuideKey), 1);
    // A new object over the same preferences sees the 1, so the value isn't merely remembered by
    // the writer.
    EXPECT_EQ(SharedPreferencesIntroGuidePersistence(preferences).readCompletedVersion(), 1);

    preferences->setFailWrites(true);
    EXPECT_THROW(runTask(persistence.writeCompletedVersion(2)), std::runtime_error);
    EXPECT_EQ(persistence.readCompletedVersion(), 1);
}

TEST(IntroGuidePersistenceTest, MemoryRemembersNothing)
{
    MemoryIntroGuidePersistence persistence;
    runTask(persistence.writeCompletedVersion(1));
    EXPECT_EQ(persistence.readCompletedVersion(), 0);
}

// The store as start-up installs it: version read from the preferences, the same persistence for writes.
class IntroGuideStoreTest : public testing::Test {
protected:
    // Each call stands for one start of the program: the version is read afresh and the container
    // replaced, while the preferences carry over.
    std::shared_ptr<IntroGuideStore> build()
    {
        auto persistence = std::make_shared<SharedPreferencesIntroGuidePersistence>(preferences);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialIntroGuideVersionProvider.overrideWithValue(persistence->readCompletedVersion()),
            introGuidePersistenceProvider.overrideWithValue(persistence),
        });
        return container->read(introGuideStoreProvider.notifier());
    }

    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(IntroGuideStoreTest, CompletesOncePerInstallation)
{
    auto store = build();
    EXPECT_EQ(container->read(introGuideStoreProvider).completedVersion, 0);

    int changes = 0;
    QObject::connect(store.get(), &StateHolderBase::stateChanged, [&changes] { ++changes; });
    runTask(store->complete());
    // The second call finds version 1 already reached, so it neither signals nor writes.
    runTask(store->complete());
    EXPECT_EQ(container->read(introGuideStoreProvider).completedVersion, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(preferences->writeCount(), 1);

    // The next start reads the stored version and never writes again.
    auto next = build();
    EXPECT_EQ(next->completedVersion(), 1);
    runTask(next->complete());
    EXPECT_EQ(preferences->writeCount(), 1);
}

TEST_F(IntroGuideStoreTest, FailedWriteKeepsTheStateForThisProcessOnly)
{
    preferences->setFailWrites(true);
    auto store = build();
    // A QCoro task starts running when it is called, so the part of complete() before its first
    // suspension is done when this line returns.
    auto task = store->complete();
    // The state changes before the write is even attempted to finish.
    EXPECT_EQ(store->completedVersion(), 1);
    // complete() keeps the write error to itself; the persistence alone would throw, as the test
    // above shows.
    EXPECT_NO_THROW(runTask(std::move(task)));
    EXPECT_EQ(store->completedVersion(), 1);

    EXPECT_EQ(build()->completedVersion(), 0);
}

TEST(IntroGuideProvidersTest, DefaultsShowNoGuideAndStoreNothing)
{
    ProviderContainer container;
    // The two defaults are independent: the store starts at version 1 although the default
    // persistence reads 0.
    EXPECT_EQ(container.read(introGuideStoreProvider).completedVersion, 1);
    EXPECT_EQ(container.read(introGuidePersistenceProvider)->readCompletedVersion(), 0);
}

} // namespace
