#include "api/auth/sign_in_throttle.h"

bool SignInThrottle::blocked(const QString &phone, qint64 nowMs)
{
    auto it = m_failures.find(phone);
    if (it == m_failures.end())
        return false;
    it->removeIf([nowMs](qint64 at) { return nowMs - at >= kWindowMs; });
    if (it->isEmpty()) {
        m_failures.erase(it);
        return false;
    }
    return it->size() >= kMaxFailures;
}

void SignInThrottle::failed(const QString &phone, qint64 nowMs)
{
    // Guesses at many phones must not grow the table without end: past a bound, forget the quiet ones.
    if (m_failures.size() >= kMaxPhones) {
        m_failures.removeIf([nowMs](const auto &entry) { return entry.value().isEmpty() || nowMs - entry.value().last() >= kWindowMs; });
    }
    m_failures[phone].append(nowMs);
}
