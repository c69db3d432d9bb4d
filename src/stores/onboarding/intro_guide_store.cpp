/*
 * Holds the completed guide version and moves it to the current one at most once, first in memory
 * and then through the persistence looked up at that moment.
 */
#include "stores/onboarding/intro_guide_store.h"

#include "stores/onboarding/intro_guide_persistence.h"

#include <utility>

IntroGuideStore::IntroGuideStore(int initialVersion, std::function<std::shared_ptr<IntroGuidePersistence>()> persistence)
    : StateHolder<IntroGuideState>(IntroGuideState { initialVersion })
    , m_persistence(std::move(persistence))
{
}

QCoro::Task<void> IntroGuideStore::complete()
{
    // With kCurrentVersion at 1, a start value of 0 passes on and 1 returns here without a write.
    if (state().completedVersion >= kCurrentVersion)
        co_return;
    setState(IntroGuideState { kCurrentVersion });
    std::shared_ptr<IntroGuidePersistence> persistence = m_persistence ? m_persistence() : nullptr;
    if (!persistence)
        co_return;
    try {
        auto write = persistence->writeCompletedVersion(kCurrentVersion);
        co_await std::move(write);
    } catch (...) {
        // The state stays completed for this process; only the next start shows the guide again.
    }
}
