#pragma once

#include "services/im/im_message_sound_audio_lease.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// The process's arbiter of the audio output: whoever is about to play or record (voice playback, a recording)
// acquires a lease, which first asks every registered audio user to stop and waits for them.
class ImMessageSoundAudioGuard final {
public:
    using StopFunction = std::function<QCoro::Task<void>()>;

    ImMessageSoundAudioGuard();
    ImMessageSoundAudioGuard(const ImMessageSoundAudioGuard &) = delete;
    ImMessageSoundAudioGuard &operator=(const ImMessageSoundAudioGuard &) = delete;

    // The one shared guard, made on first use.
    [[nodiscard]] static ImMessageSoundAudioGuard &shared();

    // Counts one more holder, runs every stop function registered now (all at once, each failure ignored, thrown
    // at once or later) and answers the lease when all have ended.
    [[nodiscard]] QCoro::Task<ImMessageSoundAudioLease> acquire();

    // An audio user to stop before each lease; it leaves the registry with its owner.
    void registerAudioUser(QObject *owner, StopFunction stop);
    void unregisterAudioUser(QObject *owner);

    [[nodiscard]] int activeLeases() const { return m_state->leases; }

private:
    struct State {
        int leases = 0;
    };
    struct Entry {
        QPointer<QObject> owner;
        StopFunction stop;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    QHash<const QObject *, Entry> m_registry;
};
