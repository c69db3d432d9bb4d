#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// The settings screens' confirmation: true only when the user chose confirmLabel; "取消", a tap outside and
// Escape answer false. Texts by value: the dialog outlives the caller's temporaries.
[[nodiscard]] QCoro::Task<bool> showMineConfirmDialog(
    QWidget *anchor, QString confirmLabel, QString message, QString title, bool destructive = false);
