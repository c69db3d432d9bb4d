/*
 * Asks for confirmation before a chat history is cleared and turns the chosen button into a bool.
 */
#include "components/messages/clear_chat_history_dialog.h"

#include "components/common/nuvo_alert_dialog.h"

#include <QPushButton>

QCoro::Task<bool> showClearChatHistoryDialog(QWidget *context)
{
    auto *dialog = new NuvoAlertDialog(context);
    dialog->setObjectName(QStringLiteral("clear-chat-history-dialog"));
    dialog->setTitle(QStringLiteral("清空聊天记录？"));
    dialog->setMessage(QStringLiteral("清空后将无法恢复，请谨慎操作"));
    dialog->setDestructive(true);
    dialog->setIcon(NuvoIconShape::Trash);
    dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled)
        ->setObjectName(QStringLiteral("clear-chat-history-cancel"));
    dialog->addAction(QStringLiteral("确认清空"), NuvoAlertDialog::kConfirmed)
        ->setObjectName(QStringLiteral("clear-chat-history-confirm"));
    const std::optional<int> choice = co_await dialog->choose();
    // A dialog closed without a choice yields an empty optional, which compares unequal to
    // kConfirmed, so just the confirm button gives true.
    co_return choice == NuvoAlertDialog::kConfirmed;
}
