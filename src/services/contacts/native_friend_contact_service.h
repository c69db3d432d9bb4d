#pragma once

#include "services/contacts/friend_contact_service.h"

// The address book of this desktop build: there is none, so every answer is `unsupported` and nothing is read.
class NativeFriendContactService final : public FriendContactService {
public:
    [[nodiscard]] FriendContactPermissionState permissionState() const override;
    [[nodiscard]] QCoro::Task<FriendContactReadResult> requestAndRead(bool mayAsk) override;
    [[nodiscard]] QCoro::Task<bool> openSettings() override;
};
