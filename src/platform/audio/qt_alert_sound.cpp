/*
 * Plays one sound through an effect that is built on the first successful play() and kept for
 * later ones; failures are thrown as exceptions.
 */
#include "platform/audio/qt_alert_sound.h"

#include "platform/audio/audio_module.h"

#include <stdexcept>

QtAlertSound::QtAlertSound(QUrl source)
    : m_source(std::move(source))
{
}

// Defaulted here, where SoundEffect is a complete type, because the unique_ptr member must be able
// to delete it.
QtAlertSound::~QtAlertSound() = default;

QCoro::Task<void> QtAlertSound::play()
{
    // A failed module load leaves m_effect empty, so the next play() tries again.
    if (!m_effect) {
        QString error;
        audio_module::AudioModule *module = audio_module::loadAudioModule(&error);
        if (!module)
            throw std::runtime_error("alert sound cannot be played: " + error.toStdString());
        m_effect = module->createSoundEffect(m_source, 0.6f);
    }
    if (m_effect->failed())
        throw std::runtime_error("alert sound cannot be played");
    // A sound still loading starts by itself once it is ready.
    m_effect->play();
    co_return;
}
