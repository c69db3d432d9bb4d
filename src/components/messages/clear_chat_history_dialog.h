#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// "清空聊天记录？" over context's window: "确认清空" completes with true, "取消", a click beside the card and Escape
// with false. Callers open it through the navigator's modal guard.
QCoro::Task<bool> showClearChatHistoryDialog(QWidget *context);
