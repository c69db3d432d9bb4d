/*
 * Answers for a platform without an address book: fixed results at once, with no prompt, no
 * reading and no waiting.
 */
#include "services/contacts/native_friend_contact_service.h"

FriendContactPermissionState NativeFriendContactService::permissionState() const
{
    return FriendContactPermissionState::unsupported;
}

QCoro::Task<FriendContactReadResult> NativeFriendContactService::requestAndRead(bool)
{
    co_return FriendContactReadResult {};
}

QCoro::Task<bool> NativeFriendContactService::openSettings()
{
    co_return false;
}
