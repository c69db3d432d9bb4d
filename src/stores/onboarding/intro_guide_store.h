#pragma once

#include "providers/state_holder.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class IntroGuidePersistence;

struct IntroGuideState final {
    // The version of the intro guide the user has completed; 0 until it was completed once.
    int completedVersion = 0;

    friend bool operator==(const IntroGuideState &, const IntroGuideState &) = default;
};

// Remembers whether this installation has seen the intro guide. The router follows the state: once the
// version is at least 1, a signed-out user goes from "/intro" to "/login".
class IntroGuideStore final : public StateHolder<IntroGuideState> {
    Q_OBJECT

public:
    static constexpr int kCurrentVersion = 1;

    // `persistence` is asked at each write, so the one installed at start-up is used.
    IntroGuideStore(int initialVersion, std::function<std::shared_ptr<IntroGuidePersistence>()> persistence);

    [[nodiscard]] int completedVersion() const { return state().completedVersion; }

    // Marks the guide completed (the state changes before the first suspension), then stores it. A
    // failed write is ignored: the guide then shows again on the next start only. Does nothing when
    // already completed.
    QCoro::Task<void> complete();

private:
    std::function<std::shared_ptr<IntroGuidePersistence>()> m_persistence;
};
