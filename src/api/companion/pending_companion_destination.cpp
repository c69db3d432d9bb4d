/*
 * Holds a single companion link until the user can be taken to it. An accepted link replaces the
 * one before and restarts the lifetime, while a refused one leaves the slot as it was. Reading
 * does not use the link up; it stays until clear, a failed peek or the next accepted link.
 */
#include "api/companion/pending_companion_destination.h"

#include "utils/clock.h"

#include <QUrl>

// The clock is kept by reference and must outlive this object.
PendingCompanionDestination::PendingCompanionDestination(Clock &clock)
    : m_clock(clock)
{
}

void PendingCompanionDestination::remember(const QString &uri, const std::optional<QString> &userId)
{
    const QUrl url(uri);
    // A link that names another host or scheme is not one of ours to open later.
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty())
        return;
    const QString path = url.path(QUrl::FullyEncoded);
    // The slash in the prefix matters: "/companion/orders" is kept, "/companionship" is not.
    if (path != QLatin1String("/companion") && !path.startsWith(QLatin1String("/companion/")))
        return;
    m_entry = Entry{uri, userId, m_clock.now()};
}

std::optional<QString> PendingCompanionDestination::peek(const std::optional<QString> &userId)
{
    // A link kept for one user does not match a signed-out caller, and asking as the wrong user
    // drops it for the right one too.
    if (m_entry && m_clock.now() - m_entry->rememberedAt <= kLifetime
        && (!m_entry->userId || m_entry->userId == userId))
        return m_entry->uri;
    m_entry.reset();
    return std::nullopt;
}

void PendingCompanionDestination::clear()
{
    m_entry.reset();
}
