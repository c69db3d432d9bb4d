#pragma once

#include "models/share/share_link.h"
#include "models/share/share_target.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Creates share links, records what the user did with one, and resolves a link's token back to its target.
// Failures are the network client's ApiException; a resolution the server does not call available fails too.
class ShareRepository {
public:
    virtual ~ShareRepository() = default;

    // A fresh "Idempotency-Key" for every call: a retry by the caller is a new link request.
    [[nodiscard]] virtual QCoro::Task<ShareLink> createLink(ShareTarget target) = 0;
    // Event types and share modes pass through unchanged; the reply's data is ignored.
    [[nodiscard]] virtual QCoro::Task<void> recordEvent(qint64 shareId, QString eventType, QString shareMode) = 0;
    [[nodiscard]] virtual QCoro::Task<ShareTarget> resolveTarget(QString shareToken) = 0;
};
