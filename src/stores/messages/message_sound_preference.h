#pragma once

#include "async/fire_and_forget.h"
#include "async/serial_queue.h"
#include "platform/session/session_identity.h"
#include "providers/async_value.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "providers/ref.h"
#include "providers/state_holder.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MessageSoundPreferencePersistence;
class PreferencesStore;

// The queue and the build generation of the sound switch; they outlive every build of the controller, so a read
// for a new account waits for a save queued under the previous one, which then skips itself.
class MessageSoundPreferenceQueue final {
public:
    SerialQueue queue;
    qint64 generation = 0;
};

// Whether new messages of the signed-in account play a sound (on unless switched off). Loading, a value, or an
// error when the stored switch could not be read.
class MessageSoundPreferenceController final : public StateHolder<AsyncValue<bool>> {
    Q_OBJECT

public:
    static inline const QString kSignedOutMessage = QStringLiteral("当前账号未登录");

    MessageSoundPreferenceController(Ref ref, std::shared_ptr<MessageSoundPreferenceQueue> work,
        std::shared_ptr<MessageSoundPreferencePersistence> persistence);
    ~MessageSoundPreferenceController() override;

    // Ignored while loading or saving, without a known value, or when the value is already `enabled`. The
    // change shows at once; a failed save restores the old value and fails the call. Fails with
    // "当前账号未登录" without an account.
    [[nodiscard]] QCoro::Task<void> setEnabled(bool enabled);
    // Completes once the state is no longer loading (at once when it is not); never fails.
    [[nodiscard]] QCoro::Task<void> settled();

private:
    // Runs after everything queued before, whatever that did; the caller gets the action's own outcome.
    template<class T> QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> action)
    {
        return m_work->queue.enqueue<T>(std::move(action));
    }
    [[nodiscard]] bool isCurrent(const SessionIdentity &identity, qint64 generation) const;
    void startLoad(const QString &userId);
    static QCoro::Task<void> runSave(QPointer<MessageSoundPreferenceController> self, QCoro::Task<void> save,
        SessionIdentity identity, qint64 generation, bool enabled, AsyncValue<bool> before);

    Ref m_ref;
    std::shared_ptr<MessageSoundPreferenceQueue> m_work;
    std::shared_ptr<MessageSoundPreferencePersistence> m_persistence;
    qint64 m_buildGeneration = 0;
};

// The preferences store holding the switch; in memory unless the application loader overrides it.
extern const Provider<std::shared_ptr<PreferencesStore>> messageSoundPreferencesStoreProvider;
// The storage of the switch; the preferences implementation by default (an override point).
extern const Provider<std::shared_ptr<MessageSoundPreferencePersistence>> messageSoundPreferencePersistenceProvider;
extern const Provider<std::shared_ptr<MessageSoundPreferenceQueue>> messageSoundPreferenceQueueProvider;
// Lives for the process; builds again with the session identity or the storage.
extern const NotifierProvider<MessageSoundPreferenceController> messageSoundPreferenceProvider;
