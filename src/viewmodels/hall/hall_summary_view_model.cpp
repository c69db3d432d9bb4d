/*
 * Keeps a map of creator summaries up to date for the ids last passed to visible(), fetching ids
 * not yet requested from one coroutine loop and publishing each merged map through setState(). The
 * loop reads m_visible, m_requested and m_generation afresh on each pass, so a new set of ids or a
 * reset() takes effect without a second loop. Each merge ends in scheduleExpiry(), whose timer
 * leads to expire(), which strips lapsed labels and schedules the next expiry.
 */
#include "viewmodels/hall/hall_summary_view_model.h"

#include "utils/clock.h"

#include <QPointer>

#include <algorithm>

namespace {

HallSummary hallSummaryWithoutLabel(const HallSummary &summary, qint64 creatorId)
{
    // Only the id and the activity are carried over. The other fields return to their defaults, so
    // scheduleExpiry() no longer counts the card.
    HallSummary stripped;
    stripped.creatorId = creatorId;
    stripped.activity = summary.activity;
    return stripped;
}

} // namespace

HallSummaryViewModel::HallSummaryViewModel(QString scope, SessionIdentity session, Dependencies dependencies)
    : m_scope(std::move(scope))
    , m_session(std::move(session))
    , m_dependencies(std::move(dependencies))
{
}

HallSummaryViewModel::~HallSummaryViewModel() = default;

bool HallSummaryViewModel::valid() const
{
    return !m_disposed && m_active && m_dependencies.currentSession() == m_session && !m_dependencies.barrierRaised();
}

void HallSummaryViewModel::dispose()
{
    // Nothing clears this flag again, so valid() stays false even after a later reset(true).
    m_disposed = true;
    ++m_generation;
    m_expiryTimer.reset();
}

void HallSummaryViewModel::reset(bool active)
{
    // An answer still in flight carries the old number and is dropped by visible() when it
    // arrives.
    ++m_generation;
    m_active = active;
    m_requested.clear();
    m_visible.clear();
    m_expiryTimer.reset();
    setState(HallCardMap());
}

QCoro::Task<void> HallSummaryViewModel::visible(QList<qint64> creatorIds, bool includeActivity)
{
    if (!valid())
        co_return;
    QList<qint64> ordered;
    QSet<qint64> seen;
    // Duplicates are dropped but the first-seen order is kept: 7, 3, 7 becomes 7, 3.
    for (const qint64 id : creatorIds) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ordered.append(id);
        }
    }
    // Stored before the running check, because a loop already under way reads this list on its
    // next pass.
    m_visible = ordered;
    if (m_running)
        co_return;
    m_running = true;
    const QPointer<HallSummaryViewModel> alive(this);
    while (valid()) {
        QList<qint64> batch;
        // With 45 ids not yet requested, successive passes take 20, 20 and 5, and the next pass
        // finds nothing and ends the loop.
        for (const qint64 id : std::as_const(m_visible)) {
            if (!m_requested.contains(id))
                batch.append(id);
            if (batch.size() == kBatchSize)
                break;
        }
        if (batch.isEmpty())
            break;
        // Marked before the request is sent, so each pass shrinks what is left and a failing batch
        // cannot make the loop spin.
        for (const qint64 id : std::as_const(batch))
            m_requested.insert(id);
        const qint64 generation = m_generation;
        // Read before the request, so travel time counts against the label. With a start at 10 s
        // and a validity of 30 s, the label lapses at 40 s even if the answer arrives at 15 s.
        const std::chrono::microseconds batchStart = m_dependencies.monotonic();
        // The local shared pointer keeps the repository alive while the coroutine is suspended,
        // even if the view model is destroyed meanwhile.
        const std::shared_ptr<HallSummaryRepository> repository = m_dependencies.repository;
        QList<HallSummary> summaries;
        try {
            QCoro::Task<QList<HallSummary>> fetching = repository->fetch(batch, includeActivity);
            summaries = co_await std::move(fetching);
        } catch (...) {
            // Silent: these ids stay requested until the next reset.
            if (!alive)
                co_return;
            continue;
        }
        // Has to come before valid(), which reads members of an object that may have been
        // destroyed during the wait.
        if (!alive)
            co_return;
        // Continues instead of returning: a visible() call made after a reset during the wait has
        // already returned early and relies on this loop to fetch its ids.
        if (!valid() || generation != m_generation)
            continue;
        // Copied after the wait, so labels that expire() stripped in the meantime are not brought
        // back.
        HallCardMap cards = state();
        const QSet<qint64> inBatch(batch.cbegin(), batch.cend());
        const std::chrono::microseconds now = m_dependencies.monotonic();
        for (const HallSummary &summary : std::as_const(summaries)) {
            // Summaries for creators outside this batch are ignored.
            if (!inBatch.contains(summary.creatorId))
                continue;
            HallCardData card { summary, batchStart + summary.recentLoginValidFor };
            // The answer came too late for its own label.
            if (now >= card.expiresAt)
                card.summary = hallSummaryWithoutLabel(summary, summary.creatorId);
            cards.insert(summary.creatorId, card);
        }
        setState(std::move(cards));
        scheduleExpiry();
    }
    if (alive)
        m_running = false;
}

void HallSummaryViewModel::scheduleExpiry()
{
    m_expiryTimer.reset();
    std::optional<std::chrono::microseconds> earliest;
    for (const HallCardData &card : state()) {
        // Cards without a label are skipped. Otherwise a stripped card, whose expiry lies in the
        // past, would keep restarting the timer with no delay.
        if (card.summary.recentLoginLabel && (!earliest || card.expiresAt < *earliest))
            earliest = card.expiresAt;
    }
    if (!earliest || !m_dependencies.timers)
        return;
    // An expiry that has already passed gives a delay of zero, not a negative one.
    const std::chrono::microseconds left = std::max(*earliest - m_dependencies.monotonic(), std::chrono::microseconds(0));
    // Rounded up: firing a little late strips the label; firing early would leave it.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(left);
    m_expiryTimer = m_dependencies.timers->createTimer();
    connect(m_expiryTimer.get(), &ClockTimer::timeout, this, &HallSummaryViewModel::expire);
    m_expiryTimer->start(delay, true);
}

void HallSummaryViewModel::expire()
{
    if (!valid())
        return;
    const std::chrono::microseconds now = m_dependencies.monotonic();
    HallCardMap cards = state();
    for (auto card = cards.begin(); card != cards.end(); ++card) {
        // A label lapses at the exact moment of its expiry, matching the comparison in visible().
        if (card->expiresAt <= now)
            card->summary = hallSummaryWithoutLabel(card->summary, card.key());
    }
    setState(std::move(cards));
    // The timer that fired is replaced here; it is deleted later, not inside its own signal.
    if (m_expiryTimer)
        m_expiryTimer.release()->deleteLater();
    // Runs after the release above, because its first step deletes whatever timer m_expiryTimer
    // still holds.
    scheduleExpiry();
}
