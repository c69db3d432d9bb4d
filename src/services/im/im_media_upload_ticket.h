#pragma once

#include "models/im/im_media_send_update.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class ImMediaUploadTicket;

// Which open media send owns a message id; shared by a registry and its tickets so that a ticket closed
// after its registry went away does nothing.
using ImMediaUploadOwners = QHash<QString, std::weak_ptr<ImMediaUploadTicket>>;

// One media send in flight: the message ids it claimed and the caller's update callback. Open from the
// creation of the message until its send answers; close() releases its ids (those a later send has not
// taken over).
class ImMediaUploadTicket final : public std::enable_shared_from_this<ImMediaUploadTicket> {
public:
    ImMediaUploadTicket(std::weak_ptr<ImMediaUploadOwners> owners, ImMediaSendUpdateCallback callback);

    // Claims an id the SDK learned while sending and announces it once; nothing when closed or empty.
    void bind(const QString &messageId);
    void notify(const ImMediaSendUpdate &update) const;
    // Only the first call has an effect.
    void close();

    [[nodiscard]] bool isClosed() const { return m_closed; }
    [[nodiscard]] const QSet<QString> &messageIds() const { return m_messageIds; }

private:
    friend class ImMediaUploadRegistry;

    // Adds the id to the set and the registry; false when it was already the ticket's.
    bool claim(const QString &messageId);

    std::weak_ptr<ImMediaUploadOwners> m_owners;
    ImMediaSendUpdateCallback m_callback;
    QSet<QString> m_messageIds;
    bool m_closed = false;
};
