#include "platform/audio/qt_alert_sound.h"

#include <stdexcept>

#include <QSoundEffect>

QtAlertSound::QtAlertSound(QUrl source)
    : m_source(std::move(source))
{
}

QtAlertSound::~QtAlertSound()
{
    delete m_effect;
}

QCoro::Task<void> QtAlertSound::play()
{
    if (!m_effect) {
        m_effect = new QSoundEffect;
        m_effect->setSource(m_source);
        m_effect->setVolume(0.6f);
    }
    if (m_effect->status() == QSoundEffect::Error)
        throw std::runtime_error("alert sound cannot be played");
    // A sound still loading starts by itself once it is ready.
    m_effect->play();
    co_return;
}
