#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The settings screens' confirm dialog, the kit's alert dialog: a badge (a warning in danger red when
// destructive, an information mark in brand green otherwise), the title, the message, the confirm button over
// "取消". True only when the user confirmed; cancelling, tapping outside and Escape give false. Texts by value:
// the coroutine outlives the caller's.
[[nodiscard]] QCoro::Task<bool> showMineConfirmDialog(
    QWidget *context, QString confirmLabel, QString message, QString title, bool destructive = false);
