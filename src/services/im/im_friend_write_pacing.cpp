/*
 * Decides when each queued friend may be written, but performs no write and reads no clock: the
 * caller passes the time and reports each outcome. The order list and the retry table hold the
 * same ids and change together. Spacing, rate limit and strikes apply to the whole queue, attempts
 * and backoff to one friend. A written friend stays queued until it is removed, and settle acts
 * only on an empty queue, so removal comes first.
 */
#include "services/im/im_friend_write_pacing.h"

#include <algorithm>

namespace {

constexpr std::chrono::seconds kWriteSpacing { 1 };
constexpr std::chrono::seconds kFirstBackoff { 2 };
constexpr std::chrono::seconds kLaterBackoff { 10 };
constexpr std::chrono::seconds kFirstBlock { 30 };
constexpr std::chrono::seconds kLaterBlock { 60 };

} // namespace

void ImFriendWritePacing::enqueue(const QString &id)
{
    if (m_retries.contains(id))
        return;
    m_order.append(id);
    m_retries.insert(id, Retry {});
}

void ImFriendWritePacing::remove(const QString &id)
{
    if (m_retries.remove(id) > 0)
        m_order.removeOne(id);
}

void ImFriendWritePacing::reset()
{
    m_order.clear();
    m_retries.clear();
    m_nextWriteAt.reset();
    m_rateLimitedUntil.reset();
    m_strikes = 0;
    m_recovering = false;
}

// Clears the backoff times too, but keeps the order, the write spacing and the rate limit.
void ImFriendWritePacing::restartAttempts()
{
    for (Retry &retry : m_retries)
        retry = Retry {};
}

// Checks only the friend's backoff, attempts and the strikes; spacing and the rate limit are left
// to mustPause. A manual write skips the attempt and strike limits, yet still waits out a running
// backoff.
ImFriendWritePacing::Admission ImFriendWritePacing::admit(const QString &id, Instant now, bool manual)
{
    enqueue(id);
    const Retry &retry = m_retries[id];
    if (retry.nextAttemptAt && *retry.nextAttemptAt > now)
        return Admission::defer;
    if (!manual && (m_strikes >= kMaxStrikes || retry.attempts >= kMaxAttempts))
        return Admission::defer;
    m_nextWriteAt = now + kWriteSpacing;
    return Admission::write;
}

std::optional<Instant> ImFriendWritePacing::nextDue(Instant now) const
{
    if (m_strikes >= kMaxStrikes)
        return std::nullopt;
    std::optional<Instant> earliest;
    for (const QString &id : m_order) {
        const Retry retry = m_retries.value(id);
        if (retry.attempts > kMaxAttempts - 1)
            continue;
        Instant due = retry.nextAttemptAt.value_or(now);
        // The latest of the limits wins: a friend due at second 102 under a rate limit until 130
        // is due at 130.
        if (m_nextWriteAt)
            due = std::max(due, *m_nextWriteAt);
        if (m_rateLimitedUntil)
            due = std::max(due, *m_rateLimitedUntil);
        if (!earliest || due < *earliest)
            earliest = due;
    }
    return earliest;
}

bool ImFriendWritePacing::mustPause(Instant now) const
{
    return (m_nextWriteAt && *m_nextWriteAt > now) || (m_rateLimitedUntil && *m_rateLimitedUntil > now)
        || m_strikes >= kMaxStrikes;
}

void ImFriendWritePacing::recordFailure(const QString &id, std::optional<ImFailureKind> kind, Instant now)
{
    enqueue(id);
    Retry &retry = m_retries[id];
    if (kind == ImFailureKind::Configuration || kind == ImFailureKind::AccountRejected
        || kind == ImFailureKind::CredentialExpired) {
        // No backoff time is set here, so automatic writes stop while a manual one need not wait
        // for a new delay.
        retry.attempts = kMaxAttempts;
        return;
    }
    ++retry.attempts;
    retry.nextAttemptAt = now + (retry.attempts == 1 ? kFirstBackoff : kLaterBackoff);
}

std::chrono::seconds ImFriendWritePacing::recordRateLimit(Instant now)
{
    // Strike one blocks for 30 seconds, strikes two and three for 60. At three, nextDue gives
    // nothing and mustPause stays true even after the block ends.
    m_strikes = std::min(m_strikes + 1, kMaxStrikes);
    // A success before this rate limit no longer counts; settle needs a new one.
    m_recovering = false;
    const std::chrono::seconds block = m_strikes == 1 ? kFirstBlock : kLaterBlock;
    m_rateLimitedUntil = now + block;
    return block;
}

void ImFriendWritePacing::recordSuccess()
{
    if (m_strikes > 0)
        m_recovering = true;
}

void ImFriendWritePacing::settle()
{
    if (!isEmpty() || !m_recovering)
        return;
    m_strikes = 0;
    m_rateLimitedUntil.reset();
    m_recovering = false;
}
