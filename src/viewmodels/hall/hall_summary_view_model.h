#pragma once

#include "api/creator/hall_summary_repository.h"
#include "platform/session/session_identity.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;

// A hall card's live facts and the reading of the monotonic clock at which its recent-login label lapses.
struct HallCardData final {
    HallSummary summary;
    std::chrono::microseconds expiresAt { 0 };

    friend bool operator==(const HallCardData &, const HallCardData &) = default;
};

using HallCardMap = QHash<qint64, HallCardData>;

// The summaries of the hall cards on screen, fetched in batches of at most 20 creators, each creator once per
// reset, one request at a time. Recent-login labels are timed on the monotonic clock (never the wall clock) and
// stripped by one timer aimed at the earliest expiry. A failed batch is silent and not retried before a reset.
class HallSummaryViewModel final : public StateHolder<HallCardMap> {
    Q_OBJECT

public:
    struct Dependencies final {
        std::shared_ptr<HallSummaryRepository> repository;
        // Elapsed time since the process's hall clock started.
        std::function<std::chrono::microseconds()> monotonic;
        // Makes the expiry timer.
        Clock *timers = nullptr;
        // The live session identity and whether the termination barrier is raised.
        std::function<SessionIdentity()> currentSession;
        std::function<bool()> barrierRaised;
    };

    static constexpr int kBatchSize = 20;

    HallSummaryViewModel(QString scope, SessionIdentity session, Dependencies dependencies);
    ~HallSummaryViewModel() override;

    // The creators whose cards are on screen now. Completes when the batch loop this call started ends, at once
    // when one is running (it picks up the new set).
    [[nodiscard]] QCoro::Task<void> visible(QList<qint64> creatorIds, bool includeActivity);
    // Forgets every card and every request; `active` false keeps later calls from fetching.
    void reset(bool active = true);
    void dispose();

    [[nodiscard]] const QString &scope() const { return m_scope; }

private:
    [[nodiscard]] bool valid() const;
    void scheduleExpiry();
    void expire();

    QString m_scope;
    SessionIdentity m_session;
    Dependencies m_dependencies;
    QSet<qint64> m_requested;
    QList<qint64> m_visible;
    std::unique_ptr<ClockTimer> m_expiryTimer;
    qint64 m_generation = 0;
    bool m_running = false;
    bool m_disposed = false;
    bool m_active = true;
};
