/*
 * Wires the hall's clock, an elapsed-time reading and the summary view model into providers.
 * Building a view model for a key collects its repository and clocks with watch(), while session
 * and barrier are read afresh through callbacks at each call, and disposal of the provider
 * disposes the view model.
 */
#include "viewmodels/hall/hall_summary_providers.h"

#include "api/creator/hall_summary_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "utils/clock.h"

const Provider<Clock *> hallClockProvider("hallClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::function<std::chrono::microseconds()>> hallMonotonicClockProvider(
    "hallMonotonicClockProvider", [](Ref &ref) -> std::function<std::chrono::microseconds()> {
        Clock *clock = ref.watch(hallClockProvider);
        // Captured once per build, so readings count from here: started at 5 s, a clock at 8 s
        // gives 3 s.
        const std::chrono::microseconds started = clock->monotonic();
        return [clock, started] { return clock->monotonic() - started; };
    });

size_t qHash(const HallSummaryKey &key, size_t seed) noexcept
{
    // has_value() is hashed apart from the text because value_or() makes no user and an empty user
    // id look alike.
    return qHashMulti(seed, key.scope, key.session.generation, key.session.userId.has_value(),
        key.session.userId.value_or(QString()));
}

const NotifierProviderFamily<HallSummaryViewModel, HallSummaryKey> hallSummaryViewModelProvider
    = NotifierProviderFamily<HallSummaryViewModel, HallSummaryKey>::autoDispose(
        "hallSummaryViewModelProvider", [](Ref &ref, const HallSummaryKey &key) {
            const Ref self = ref;
            HallSummaryViewModel::Dependencies dependencies;
            dependencies.repository = ref.watch(hallSummaryRepositoryProvider);
            dependencies.monotonic = ref.watch(hallMonotonicClockProvider);
            dependencies.timers = ref.watch(hallClockProvider);
            dependencies.currentSession = [self] {
                // A retired view model answers with an identity no key holds.
                return self.mounted() ? self.read(sessionIdentityProvider) : SessionIdentity { -1, std::nullopt };
            };
            // An unmounted ref counts as a raised barrier and is not read.
            dependencies.barrierRaised = [self] { return !self.mounted() || self.read(sessionTerminationBarrierProvider); };
            auto viewModel = std::make_shared<HallSummaryViewModel>(key.scope, key.session, std::move(dependencies));
            const std::weak_ptr<HallSummaryViewModel> weak = viewModel;
            ref.onDispose([weak] {
                if (const auto built = weak.lock())
                    built->dispose();
            });
            return viewModel;
        });
