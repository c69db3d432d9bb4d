#pragma once

#include <QString>

// The chat service's ids of the platform's users and chat groups.
namespace chatIds {

// The chat user id of a platform user ("u10001"), and back (0 when it is not one).
[[nodiscard]] QString imUserId(qint64 userId);
[[nodiscard]] qint64 userIdOf(const QString &imUserId);
// The chat group id of a platform chat group ("@TGS#301").
[[nodiscard]] QString imGroupId(qint64 chatGroupId);

} // namespace chatIds
