#pragma once

#include "platform/audio/alert_sound.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class QSoundEffect;

// The bundled alert through Qt Multimedia, loaded on first play.
class QtAlertSound final : public AlertSound {
public:
    static inline const QString kBundledSound = QStringLiteral("qrc:/assets/sounds/message_alert.wav");

    explicit QtAlertSound(QUrl source = QUrl(kBundledSound));
    ~QtAlertSound() override;

    QCoro::Task<void> play() override;

private:
    QUrl m_source;
    QPointer<QSoundEffect> m_effect;
};
