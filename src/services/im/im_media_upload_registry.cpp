/*
 * Maps message ids to the media sends that own them and passes each progress report to the owner.
 * begin() fills the map through the ticket's claim(), report() searches it, and the ticket's
 * close() empties it.
 */
#include "services/im/im_media_upload_registry.h"

#include <utility>

ImMediaUploadRegistry::ImMediaUploadRegistry()
    : m_owners(std::make_shared<ImMediaUploadOwners>())
{
}

std::shared_ptr<ImMediaUploadTicket> ImMediaUploadRegistry::begin(
    const QStringList &messageIds, ImMediaSendUpdateCallback callback)
{
    auto ticket = std::make_shared<ImMediaUploadTicket>(m_owners, std::move(callback));
    for (const QString &id : messageIds) {
        if (!id.isEmpty())
            ticket->claim(id);
    }
    return ticket;
}

std::shared_ptr<ImMediaUploadTicket> ImMediaUploadRegistry::owner(const QString &messageId) const
{
    // Answers null both for an unknown id and for a ticket that no longer exists.
    return m_owners->value(messageId).lock();
}

void ImMediaUploadRegistry::report(const QStringList &messageIds, int progress)
{
    QStringList kept;
    for (const QString &id : messageIds) {
        if (!id.isEmpty())
            kept.append(id);
    }
    std::shared_ptr<ImMediaUploadTicket> ticket;
    for (const QString &id : std::as_const(kept)) {
        if ((ticket = owner(id)))
            break;
    }
    if (!ticket)
        return;
    // Ids go first: if only the first of two is owned, the callback hears the second, then the
    // progress.
    for (const QString &id : std::as_const(kept))
        ticket->bind(id);
    ticket->notify(ImMediaSendUpdate{std::nullopt, progress});
}
