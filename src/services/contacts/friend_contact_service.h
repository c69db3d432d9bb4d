#pragma once

#include "api/im/friend_contact_phone.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

// What the platform says about address-book access. Any state the client does not tell apart counts as `denied`.
enum class FriendContactPermissionState {
    granted,
    denied,
    // Refused in a way that only the system settings can change.
    permanentlyDenied,
    // Access limited by the system.
    restricted,
    // The platform has no address book.
    unsupported,
};

// One reading of the address book. The names stay on the device; only the numbers may be matched.
struct FriendContactReadResult final {
    FriendContactPermissionState permission = FriendContactPermissionState::unsupported;
    QList<FriendContactPhone> phones;
    QHash<QString, QString> namesByClientRef;
};

// The platform's address book.
class FriendContactService {
public:
    virtual ~FriendContactService() = default;

    // The current state, without asking the user.
    [[nodiscard]] virtual FriendContactPermissionState permissionState() const = 0;
    // Reads the address book, first asking for access where the platform needs it and `mayAsk` allows it.
    [[nodiscard]] virtual QCoro::Task<FriendContactReadResult> requestAndRead(bool mayAsk) = 0;
    // Opens the app's page of the system settings; answers whether it could.
    [[nodiscard]] virtual QCoro::Task<bool> openSettings() = 0;
};
