#pragma once

#include "viewmodels/messages/received_file_details.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The details of a file someone sent: titled "文件", the name, a line break and the size, with "关闭", "打开" and
// the filled "保存文件" from left to right. Answers the choice; close when dismissed.
[[nodiscard]] QCoro::Task<ReceivedFileChoice> showReceivedFileDialog(QWidget *context, ReceivedFileDetails details);

// Asked before a received file that may run as a program is opened: "取消" or "仍然打开"; true only for the latter.
[[nodiscard]] QCoro::Task<bool> confirmOpenReceivedProgram(QWidget *context, QString fileName);

// The texts of that question.
[[nodiscard]] QString receivedProgramWarning(const QString &fileName);
