#pragma once

#include "models/im/im_user_presence.h"
#include "providers/broadcast.h"
#include "utils/client_error.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <exception>
#include <memory>

class ImSdk;

// A refused status operation of the messaging service: a Presence ClientError whose code() is the service's
// code, "IM presence failed (code=" followed by the code and ")".
[[nodiscard]] ClientError imPresenceError(qint64 code);

// The messaging service's user-status operations. query, subscribe and unsubscribe fail with
// imPresenceError on a non-zero service code.
class ImPresenceTransport {
public:
    virtual ~ImPresenceTransport() = default;

    [[nodiscard]] virtual QCoro::Task<ImUserPresence> query(QString peerId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> subscribe(QString peerId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> unsubscribe(QString peerId) = 0;
    // One map from user id to presence per status push of the service.
    [[nodiscard]] virtual Broadcast<QHash<QString, ImUserPresence>> &changes() = 0;
    virtual void dispose() = 0;
};

// The transport over the SDK instance of the chat client; `sdk` must outlive it.
[[nodiscard]] std::unique_ptr<ImPresenceTransport> createImPresenceTransport(ImSdk &sdk);
