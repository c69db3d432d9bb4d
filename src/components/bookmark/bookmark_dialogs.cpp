/*
 * Asks the user to confirm bookmark actions through one awaited alert dialog. The discard and
 * delete questions compose their texts and hand them to confirmBookmarkAction(), which turns the
 * choice into a bool. Only the delete goes on to act, by awaiting a controller command.
 */
#include "components/bookmark/bookmark_dialogs.h"

#include "api/bookmark/bookmark_groups_snapshot.h"
#include "components/common/nuvo_alert_dialog.h"
#include "stores/bookmark/bookmark_group_controller.h"

#include <QPointer>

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
    // An empty choice compares unequal to kConfirmed and so gives false.
    co_return choice == NuvoAlertDialog::kConfirmed;
}

QCoro::Task<bool> confirmDiscardBookmarkDraft(QWidget *anchor, bool pending, QString noun)
{
    // The noun is used only when nothing is pending: "名称" gives "放弃未保存的名称？".
    const QString title = pending ? QStringLiteral("离开结果核对？") : QStringLiteral("放弃未保存的") + noun + QStringLiteral("？");
    const QString message = pending
        ? QStringLiteral("已发送的操作不会因离开而取消，可返回分组页面核对原操作结果。")
        : QStringLiteral("只放弃本地") + noun + QStringLiteral("，已经保存的名称、分组和收藏关系不受影响。");
    auto asking
        = confirmBookmarkAction(anchor, title, message, QStringLiteral("离开页面"), QStringLiteral("继续编辑"), false);
    co_return co_await std::move(asking);
}

QCoro::Task<void> deleteBookmarkGroup(QWidget *anchor, std::shared_ptr<BookmarkGroupController> controller,
    BookmarkGroup group, std::function<bool()> current)
{
    // The anchor may be destroyed while the dialog is open; the pointer then reads null after the
    // wait.
    QPointer<QWidget> shown(anchor);
    QString message;
    if (group.count)
        message = QStringLiteral("当前可查看 %1 条。").arg(*group.count);
    message += QStringLiteral("组内全部内容会回到「未分组」，仍保留收藏。分组删除后不会因续费自动恢复。");
    auto asking = confirmBookmarkAction(anchor, QStringLiteral("删除「") + group.name + QStringLiteral("」？"), message,
        QStringLiteral("删除分组"), QStringLiteral("保留分组"), true);
    const bool confirmed = co_await std::move(asking);
    // The world may have changed during the wait, so the conditions are tested after it. An empty
    // current counts as no condition.
    if (!confirmed || !shown || (current && !current()))
        co_return;
    auto deleting = controller->deleteGroup(group.id);
    (void)co_await std::move(deleting);
}
