/*
 * Guards the clipboard write so that an empty ID never reaches it.
 */
#include "viewmodels/mine/cobo_id_clipboard.h"

#include "platform/clipboard/app_clipboard.h"

bool copyCoboIdToClipboard(const QString &coboId)
{
    return !coboId.isEmpty() && AppClipboard::setText(coboId);
}
