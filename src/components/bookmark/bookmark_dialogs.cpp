#include "components/bookmark/bookmark_dialogs.h"

#include "components/common/nuvo_alert_dialog.h"

#include <optional>

QCoro::Task<bool> confirmBookmarkAction(
    QWidget *anchor, QString title, QString message, QString confirmLabel, QString cancelLabel, bool destructive)
{
    auto *dialog = new NuvoAlertDialog(anchor);
    dialog->setObjectName(QStringLiteral("bookmark-confirm-dialog"));
    dialog->setTitle(title);
    dialog->setMessage(message);
    dialog->setDestructive(destructive);
    dialog->addAction(cancelLabel, NuvoAlertDialog::kCancelled);
    dialog->addAction(confirmLabel, NuvoAlertDialog::kConfirmed);
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    co_return choice == NuvoAlertDialog::kConfirmed;
}

QCoro::Task<bool> confirmDiscardBookmarkDraft(QWidget *anchor, bool pending, QString noun)
{
    const QString title = pending ? QStringLiteral("离开结果核对？") : QStringLiteral("放弃未保存的") + noun + QStringLiteral("？");
    const QString message = pending
        ? QStringLiteral("已发送的操作不会因离开而取消，可返回分组页面核对原操作结果。")
        : QStringLiteral("只放弃本地") + noun + QStringLiteral("，已经保存的名称、分组和收藏关系不受影响。");
    auto asking
        = confirmBookmarkAction(anchor, title, message, QStringLiteral("离开页面"), QStringLiteral("继续编辑"), false);
    co_return co_await std::move(asking);
}
