/*
 * Counts as in the foreground until set() says otherwise.
 */
#include "services/im/im_notification_preference_foreground.h"

ImNotificationPreferenceForeground::ImNotificationPreferenceForeground()
    : StateHolder<bool>(true)
{
}
