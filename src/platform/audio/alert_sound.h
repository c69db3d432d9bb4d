#pragma once

#include <qcoro/qcorotask.h>

// The short alert the client plays for a new message while it is in the foreground.
class AlertSound {
public:
    virtual ~AlertSound() = default;

    // Completes once the sound was started; fails when the output cannot play it.
    [[nodiscard]] virtual QCoro::Task<void> play() = 0;
};
