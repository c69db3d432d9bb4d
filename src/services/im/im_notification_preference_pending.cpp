/*
 * Edits a copy of the key set and publishes it whole, never the current set in place.
 */
#include "services/im/im_notification_preference_pending.h"

void ImNotificationPreferencePending::mark(const QString &key, bool pending)
{
    if (state().contains(key) == pending)
        return;
    QSet<QString> next = state();
    if (pending)
        next.insert(key);
    else
        next.remove(key);
    setState(std::move(next));
}
