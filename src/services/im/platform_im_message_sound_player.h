#pragma once

#include "services/im/im_message_sound_player.h"

#include <QString>

#include <memory>

class AlertSound;
class ImMessageSoundAudioGuard;

// The desktop player: the bundled alert sound. The host channel of the message sound is declared but carries no
// calls on the desktop; the alert is not cut short by stop().
class PlatformImMessageSoundPlayer final : public ImMessageSoundPlayer {
public:
    static inline const QString kChannelName = QStringLiteral("com.pelvorix.cobo/message_sound");

    PlatformImMessageSoundPlayer(std::shared_ptr<AlertSound> sound, ImMessageSoundAudioGuard &guard);

    [[nodiscard]] bool canPlay() const override { return true; }
    QCoro::Task<void> play() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> dispose() override;

    [[nodiscard]] bool isDisposed() const { return m_disposed; }

private:
    std::shared_ptr<AlertSound> m_sound;
    ImMessageSoundAudioGuard &m_guard;
    bool m_disposed = false;
};
