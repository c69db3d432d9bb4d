/*
 * Shows the success toast only when the copy helper reports that it copied the ID.
 */
#include "pages/mine/mine_clipboard.h"

#include "components/common/nuvo_toast.h"
#include "viewmodels/mine/cobo_id_clipboard.h"

void copyCoboId(QWidget *context, const QString &coboId, const QString &toastText)
{
    if (copyCoboIdToClipboard(coboId))
        NuvoToast::show(context, toastText, NuvoToastType::Success);
}
