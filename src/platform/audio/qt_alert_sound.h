#pragma once

#include "platform/audio/alert_sound.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace audio_module {
class SoundEffect;
}

// The bundled alert through Qt Multimedia, which the audio module loads on first play.
class QtAlertSound final : public AlertSound {
public:
    static inline const QString kBundledSound = QStringLiteral("qrc:/assets/sounds/message_alert.wav");

    explicit QtAlertSound(QUrl source = QUrl(kBundledSound));
    ~QtAlertSound() override;

    QCoro::Task<void> play() override;

private:
    QUrl m_source;
    std::unique_ptr<audio_module::SoundEffect> m_effect;
};
