/*
 * Implements a counter that starts at 0; increment() stores the current state plus one, while
 * set() stores whatever it is given, lower values included.
 */
#include "services/permissions/notification_permission.h"

NotificationPermissionRevision::NotificationPermissionRevision()
    : StateHolder<int>(0)
{
}

void NotificationPermissionRevision::increment()
{
    setState(state() + 1);
}

void NotificationPermissionRevision::set(int revision)
{
    setState(revision);
}

const NotifierProvider<NotificationPermissionRevision> notificationPermissionRevisionProvider(
    "notificationPermissionRevisionProvider",
    [](Ref &) { return std::make_shared<NotificationPermissionRevision>(); });
