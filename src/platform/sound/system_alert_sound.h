#pragma once

#include "platform/audio/alert_sound.h"

// The desktop's own alert sound, through the toolkit's system beep.
class SystemAlertSound final : public AlertSound {
public:
    QCoro::Task<void> play() override;
};
