#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The settings screens' confirm dialog: an accent badge (a warning in danger red when destructive, a question in
// brand green otherwise), the title, the message, a full-width confirm button and "取消". True only when the user
// confirmed; cancelling, tapping outside and Escape give false. Texts by value: the coroutine outlives the caller's.
[[nodiscard]] QCoro::Task<bool> showMineConfirmDialog(
    QWidget *context, QString confirmLabel, QString message, QString title, bool destructive = false);
