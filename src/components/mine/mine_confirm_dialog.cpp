/*
 * Fills an alert dialog with the caller's texts and suspends until the user has chosen, then
 * reduces the choice to a bool.
 */
#include "components/mine/mine_confirm_dialog.h"

#include "components/common/nuvo_alert_dialog.h"

#include <QPushButton>

QCoro::Task<bool> showMineConfirmDialog(
    QWidget *context, QString confirmLabel, QString message, QString title, bool destructive)
{
    auto *dialog = new NuvoAlertDialog(context);
    dialog->setObjectName(QStringLiteral("mine-confirm-dialog"));
    dialog->setTitle(title);
    dialog->setMessage(message);
    dialog->setDestructive(destructive);
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
    dialog->addAction(confirmLabel, NuvoAlertDialog::kConfirmed)
        ->setObjectName(QStringLiteral("mine-confirm-dialog-confirm"));
    const std::optional<int> choice = co_await dialog->choose();
    // An empty choice compares unequal to kConfirmed, so closing without choosing counts as no.
    co_return choice == NuvoAlertDialog::kConfirmed;
}
