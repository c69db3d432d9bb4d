#include "components/mine/mine_confirm_dialog.h"

#include "components/common/nuvo_alert_dialog.h"

QCoro::Task<bool> showMineConfirmDialog(
    QWidget *anchor, QString confirmLabel, QString message, QString title, bool destructive)
{
    auto asking = NuvoAlertDialog::confirm(anchor, std::move(title), std::move(message), std::move(confirmLabel), destructive);
    co_return co_await std::move(asking);
}
