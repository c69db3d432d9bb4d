#pragma once

#include "platform/session/session_identity.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "viewmodels/hall/hall_summary_view_model.h"

#include <QHashFunctions>
#include <QString>

#include <chrono>
#include <functional>

class Clock;

// The clock of the hall's timers (the system clock; tests pass a fake one).
extern const Provider<Clock *> hallClockProvider;
// Time elapsed since this provider was first read, on a monotonic reading of hallClockProvider.
extern const Provider<std::function<std::chrono::microseconds()>> hallMonotonicClockProvider;

// One summary view model per hall list: the caller's scope text (query and category) and the session.
struct HallSummaryKey final {
    QString scope;
    SessionIdentity session;

    friend bool operator==(const HallSummaryKey &, const HallSummaryKey &) = default;
};

size_t qHash(const HallSummaryKey &key, size_t seed = 0) noexcept;

// Auto-disposed: a view model lives while a hall list watches it.
extern const NotifierProviderFamily<HallSummaryViewModel, HallSummaryKey> hallSummaryViewModelProvider;
