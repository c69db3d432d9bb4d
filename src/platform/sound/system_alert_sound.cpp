/*
 * Rings the toolkit's beep; nothing is awaited, so the task is already complete on return.
 */
#include "platform/sound/system_alert_sound.h"

#include <QApplication>

QCoro::Task<void> SystemAlertSound::play()
{
    QApplication::beep();
    co_return;
}
