#pragma once

#include <qcoro/qcorotask.h>

// What plays the in-app message sound.
class ImMessageSoundPlayer {
public:
    virtual ~ImMessageSoundPlayer() = default;

    // Whether this platform plays message sounds at all.
    [[nodiscard]] virtual bool canPlay() const = 0;
    [[nodiscard]] virtual QCoro::Task<void> play() = 0;
    [[nodiscard]] virtual QCoro::Task<void> stop() = 0;
    // Once only; later play() calls do nothing.
    [[nodiscard]] virtual QCoro::Task<void> dispose() = 0;
};
