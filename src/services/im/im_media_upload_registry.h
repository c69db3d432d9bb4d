#pragma once

#include "models/im/im_media_send_update.h"
#include "services/im/im_media_upload_ticket.h"

#include <QString>
#include <QStringList>

#include <memory>

// Routes the SDK's send-progress callbacks to the media send that owns the message: the SDK reports
// progress with the message's ids only, and several media sends may run at once. One per chat client.
class ImMediaUploadRegistry final {
public:
    ImMediaUploadRegistry();

    // An open ticket that owns every present, non-empty id (a later ticket takes an id over).
    [[nodiscard]] std::shared_ptr<ImMediaUploadTicket> begin(const QStringList &messageIds, ImMediaSendUpdateCallback callback);
    // One SDK progress callback with the message's local id and message id: the first id an open ticket
    // owns picks the ticket, which learns the other ids (announcing them) and then hears the progress.
    // Ids nobody owns are ignored.
    void report(const QStringList &messageIds, int progress);

    [[nodiscard]] std::shared_ptr<ImMediaUploadTicket> owner(const QString &messageId) const;
    [[nodiscard]] qsizetype size() const { return m_owners->size(); }

private:
    std::shared_ptr<ImMediaUploadOwners> m_owners;
};
