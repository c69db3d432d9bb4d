/*
 * Holds one send's ids and callback, and enters or removes those ids in the map shared with the
 * registry. Ids arrive through claim() silently or through bind() with an announcement.
 */
#include "services/im/im_media_upload_ticket.h"

#include <utility>

ImMediaUploadTicket::ImMediaUploadTicket(std::weak_ptr<ImMediaUploadOwners> owners, ImMediaSendUpdateCallback callback)
    : m_owners(std::move(owners))
    , m_callback(std::move(callback))
{
}

bool ImMediaUploadTicket::claim(const QString &messageId)
{
    if (m_messageIds.contains(messageId))
        return false;
    m_messageIds.insert(messageId);
    // Replaces an earlier send's entry. The ticket must already be held by a shared pointer, or
    // the stored weak pointer would be empty.
    if (const auto owners = m_owners.lock())
        owners->insert(messageId, weak_from_this());
    return true;
}

void ImMediaUploadTicket::bind(const QString &messageId)
{
    if (m_closed || messageId.isEmpty())
        return;
    if (claim(messageId))
        notify(ImMediaSendUpdate{messageId, std::nullopt});
}

void ImMediaUploadTicket::notify(const ImMediaSendUpdate &update) const
{
    if (m_callback)
        m_callback(update);
}

void ImMediaUploadTicket::close()
{
    if (m_closed)
        return;
    // Set even when the map is gone, so bind() refuses ids from here on.
    m_closed = true;
    const auto owners = m_owners.lock();
    if (!owners)
        return;
    for (const QString &id : std::as_const(m_messageIds)) {
        const auto it = owners->constFind(id);
        // An id a later send took over stays with that send.
        if (it != owners->cend() && it->lock().get() == this)
            owners->erase(it);
    }
}
