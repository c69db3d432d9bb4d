#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

// Whether a group's messages ask for read receipts, read before sending into the group.
class GroupSendAuthorizationRepository {
public:
    virtual ~GroupSendAuthorizationRepository() = default;

    // A group id below 1 or a blank chat group id throws JsonFormatError ("Invalid group identity") before any
    // request. The answer must name the same group id and exactly the same chat group id and carry a JSON boolean;
    // any other answer fails as an invalid response. Other failures are ApiExceptions.
    [[nodiscard]] virtual QCoro::Task<bool> readReceiptsEnabled(qint64 chatGroupId, QString providerGroupId) = 0;
};
