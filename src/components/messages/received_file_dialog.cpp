/*
 * Shows two questions about a received file as coroutines: what to do with it, and whether to open
 * it although it may be a program. Each builds a NuvoAlertDialog, suspends until it is answered
 * and turns the answer into a plain result for the caller.
 */
#include "components/messages/received_file_dialog.h"

#include "components/common/nuvo_alert_dialog.h"

#include <QPushButton>

namespace {

// Result codes tie each button to the comparisons after the await. The close code is never
// compared, since close is the fallback.
constexpr int kReceivedFileClose = 0;
constexpr int kReceivedFileOpen = 2;
constexpr int kReceivedFileSave = 3;

} // namespace

QCoro::Task<ReceivedFileChoice> showReceivedFileDialog(QWidget *context, ReceivedFileDetails details)
{
    auto *dialog = new NuvoAlertDialog(context);
    dialog->setObjectName(QStringLiteral("received_file_dialog"));
    dialog->setTitle(QStringLiteral("文件"));
    dialog->setMessage(details.name + QLatin1Char('\n') + details.sizeText);
    dialog->setInlineActions(true);
    dialog->addAction(QStringLiteral("关闭"), kReceivedFileClose)->setObjectName(QStringLiteral("received_file_close"));
    dialog->addAction(QStringLiteral("打开"), kReceivedFileOpen)->setObjectName(QStringLiteral("received_file_open"));
    dialog->addAction(QStringLiteral("保存文件"), kReceivedFileSave)->setObjectName(QStringLiteral("received_file_save"));
    auto choosing = dialog->choose();
    const std::optional<int> choice = co_await std::move(choosing);
    if (choice == kReceivedFileOpen)
        co_return ReceivedFileChoice::open;
    if (choice == kReceivedFileSave)
        co_return ReceivedFileChoice::save;
    // An empty choice equals neither code, so it ends here together with the close button.
    co_return ReceivedFileChoice::close;
}

QString receivedProgramWarning(const QString &fileName)
{
    return QStringLiteral("“%1”可能是程序或脚本，打开后会在电脑上直接运行。请确认来源可信后再打开。").arg(fileName);
}

// The name is taken by value, so the coroutine owns its copy while suspended.
QCoro::Task<bool> confirmOpenReceivedProgram(QWidget *context, QString fileName)
{
    auto asking = NuvoAlertDialog::confirm(context, QStringLiteral("确定打开此文件？"), receivedProgramWarning(fileName),
        QStringLiteral("仍然打开"), true);
    co_return co_await std::move(asking);
}
