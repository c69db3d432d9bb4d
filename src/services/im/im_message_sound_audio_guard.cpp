/*
 * Grants the audio output after asking the registered users to stop. acquire() counts the holder,
 * collects the stop functions, starts them and waits; the returned lease lowers the count when
 * released.
 */
#include "services/im/im_message_sound_audio_guard.h"

#include <QList>

#include <exception>
#include <vector>

namespace {

// A task that ends at once, used where a stop function threw before it could return one.
QCoro::Task<void> audioGuardFailed(std::exception_ptr)
{
    co_return;
}

} // namespace

ImMessageSoundAudioGuard::ImMessageSoundAudioGuard() = default;

ImMessageSoundAudioGuard &ImMessageSoundAudioGuard::shared()
{
    static ImMessageSoundAudioGuard guard;
    return guard;
}

QCoro::Task<ImMessageSoundAudioLease> ImMessageSoundAudioGuard::acquire()
{
    ++m_state->leases;
    // The weak pointer lets a lease outlive the guard: its release then changes nothing.
    ImMessageSoundAudioLease lease([weak = std::weak_ptr<State>(m_state)] {
        if (const auto state = weak.lock())
            --state->leases;
    });

    // Collected before any is called, because a stop function may change the registry and upset
    // the iteration.
    QList<StopFunction> stops;
    for (auto it = m_registry.begin(); it != m_registry.end();) {
        if (!it->owner) {
            it = m_registry.erase(it);
            continue;
        }
        stops.append(it->stop);
        ++it;
    }
    // Started together; each one that throws at once is as good as done.
    std::vector<QCoro::Task<void>> running;
    for (const StopFunction &stop : std::as_const(stops)) {
        try {
            running.push_back(stop());
        } catch (...) {
            running.push_back(audioGuardFailed(std::current_exception()));
        }
    }
    for (QCoro::Task<void> &task : running) {
        try {
            co_await std::move(task);
        } catch (...) {
            // Another user's failure to stop does not keep this holder from the output.
        }
    }
    co_return lease;
}

void ImMessageSoundAudioGuard::registerAudioUser(QObject *owner, StopFunction stop)
{
    if (!owner || !stop)
        return;
    // Registering the same owner again replaces its earlier stop function.
    m_registry.insert(owner, Entry { QPointer<QObject>(owner), std::move(stop) });
}

void ImMessageSoundAudioGuard::unregisterAudioUser(QObject *owner)
{
    m_registry.remove(owner);
}
