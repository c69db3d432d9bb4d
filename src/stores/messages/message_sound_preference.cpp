/*
 * Loads and saves a per-user on/off switch and publishes it as an AsyncValue. Reads and writes
 * pass through one queue shared by successive controllers, so a new controller's read waits for a
 * save already queued. A generation number kept beside the queue tells waiting saves whether their
 * controller is still the current one. A change is shown first as a loading state that carries the
 * new value, then becomes plain data or falls back to the old state.
 */
#include "stores/messages/message_sound_preference.h"

#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "stores/messages/message_sound_preference_persistence.h"
#include "stores/messages/shared_preferences_message_sound_preference_persistence.h"
#include "utils/client_error.h"

#include <optional>

namespace {

QString messageSoundUserIdOf(const SessionIdentity &identity)
{
    return identity.userId.value_or(QString());
}

} // namespace

MessageSoundPreferenceController::MessageSoundPreferenceController(Ref ref,
    std::shared_ptr<MessageSoundPreferenceQueue> work, std::shared_ptr<MessageSoundPreferencePersistence> persistence)
    : StateHolder<AsyncValue<bool>>(AsyncValue<bool>::loading())
    , m_ref(std::move(ref))
    , m_work(std::move(work))
    , m_persistence(std::move(persistence))
{
    // Raising the shared number makes saves queued by earlier controllers stale.
    m_buildGeneration = ++m_work->generation;
    m_ref.onDispose([work = m_work, generation = m_buildGeneration] {
        // Work queued under this build finds itself stale.
        if (work->generation == generation)
            ++work->generation;
    });
    const QString userId = messageSoundUserIdOf(m_ref.read(sessionIdentityProvider));
    if (userId.isEmpty()) {
        // Without an account there is nothing to read, so the switch is simply on.
        setState(AsyncValue<bool>::data(true));
        return;
    }
    startLoad(userId);
}

MessageSoundPreferenceController::~MessageSoundPreferenceController() = default;

void MessageSoundPreferenceController::startLoad(const QString &userId)
{
    const QPointer<MessageSoundPreferenceController> self(this);
    // The action holds its own copies of the persistence and user id, as it may run after this
    // controller is gone.
    auto reading
        = enqueue<std::optional<bool>>([persistence = m_persistence, userId] { return persistence->read(userId); });
    // Takes everything as parameters and captures nothing: a coroutine keeps its parameters in its
    // own frame, while captures would end with this lambda when startLoad returns.
    auto settle = [](QPointer<MessageSoundPreferenceController> owner,
                      QCoro::Task<std::optional<bool>> task) -> QCoro::Task<void> {
        AsyncValue<bool> outcome;
        try {
            const std::optional<bool> stored = co_await std::move(task);
            outcome = AsyncValue<bool>::data(stored.value_or(true));
        } catch (...) {
            outcome = AsyncValue<bool>::error(std::current_exception());
        }
        if (owner && owner->m_ref.mounted())
            owner->setState(std::move(outcome));
    };
    // The handler can be empty because settle already turns a failed read into the error state.
    fireAndForget(settle(self, std::move(reading)), [](std::exception_ptr) {});
}

bool MessageSoundPreferenceController::isCurrent(const SessionIdentity &identity, qint64 generation) const
{
    return generation == m_work->generation && m_ref.mounted() && m_ref.read(sessionIdentityProvider) == identity;
}

QCoro::Task<void> MessageSoundPreferenceController::setEnabled(bool enabled)
{
    // Kept whole so that a failed save can put back exactly this state.
    const AsyncValue<bool> before = state();
    if (before.isLoading() || !before.hasValue() || before.value() == enabled)
        co_return;
    const SessionIdentity identity = m_ref.read(sessionIdentityProvider);
    const QString userId = messageSoundUserIdOf(identity);
    if (userId.isEmpty())
        throw ClientError::chatShown(ClientError::Kind::State, kSignedOutMessage);
    // Taken when the call is made, so a rebuild while the save waits in the queue is noticed when
    // its turn comes.
    const qint64 generation = m_work->generation;
    const std::shared_ptr<MessageSoundPreferencePersistence> persistence = m_persistence;

    // Being a loading state, it also makes further setEnabled calls return early until this save
    // has settled.
    setState(AsyncValue<bool>::loading(AsyncValue<bool>::data(enabled)));
    const QPointer<MessageSoundPreferenceController> self(this);
    const std::shared_ptr<MessageSoundPreferenceQueue> work = m_work;
    auto save = enqueue<bool>([self, work, persistence, identity, generation, userId, enabled]() -> QCoro::Task<bool> {
        // Skipped when the session or the build changed while it waited.
        if (!self || !self->isCurrent(identity, generation))
            co_return false;
        auto writing = persistence->write(userId, enabled);
        co_await std::move(writing);
        co_return true;
    });
    try {
        (void)co_await std::move(save);
    } catch (...) {
        // The old value is restored and the failure passed on only while this build is current;
        // otherwise the call ends quietly, since the state now belongs to another session or
        // build.
        if (self && self->isCurrent(identity, generation)) {
            self->setState(before);
            throw;
        }
        co_return;
    }
    // Also covers a save that was skipped: the same check fails here, so the unsaved value is not
    // published as stored.
    if (self && self->isCurrent(identity, generation))
        self->setState(AsyncValue<bool>::data(enabled));
}

QCoro::Task<void> MessageSoundPreferenceController::settled()
{
    Completer<void> done;
    if (!state().isLoading()) {
        done.complete();
        return done.future();
    }
    // The slot has to disconnect itself, but its handle exists only once connect returns; the
    // shared holder is filled then and read when the signal fires.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &StateHolderBase::stateChanged, this, [this, done, connection]() mutable {
        if (state().isLoading())
            return;
        QObject::disconnect(*connection);
        done.complete();
    });
    // A controller replaced while loading settles its waiters too.
    connect(this, &QObject::destroyed, [done]() mutable { done.complete(); });
    return done.future();
}

const Provider<std::shared_ptr<PreferencesStore>> messageSoundPreferencesStoreProvider(
    "messageSoundPreferencesStoreProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<MessageSoundPreferencePersistence>> messageSoundPreferencePersistenceProvider(
    "messageSoundPreferencePersistenceProvider", [](Ref &ref) -> std::shared_ptr<MessageSoundPreferencePersistence> {
        return std::make_shared<SharedPreferencesMessageSoundPreferencePersistence>(
            ref.watch(messageSoundPreferencesStoreProvider));
    });

const Provider<std::shared_ptr<MessageSoundPreferenceQueue>> messageSoundPreferenceQueueProvider(
    "messageSoundPreferenceQueueProvider", [](Ref &) { return std::make_shared<MessageSoundPreferenceQueue>(); });

const NotifierProvider<MessageSoundPreferenceController> messageSoundPreferenceProvider(
    "messageSoundPreferenceProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        // The queue is read from its own provider, so each new controller gets the same queue and
        // generation number.
        return std::make_shared<MessageSoundPreferenceController>(
            ref, ref.read(messageSoundPreferenceQueueProvider), ref.watch(messageSoundPreferencePersistenceProvider));
    });
