/*
 * Shows and saves one account's like-notification preference, going from cache to server.
 * Construction and refresh both run load under a new generation number, and a load whose number is
 * no longer the latest stops before it publishes. setInteractionLike shows the new choice first,
 * then replaces it with the server's reply, the previous value or a fresh load.
 */
#include "viewmodels/mine/notification_preferences_view_model.h"

#include "api/client/api_exception.h"
#include "api/notification/notification_preferences_repository.h"
#include "async/event_loop.h"
#include "async/fire_and_forget.h"
#include "stores/mine/notification_preferences_cache_store.h"

#include <QPointer>

namespace {

// The API code on which setInteractionLike loads the record again instead of putting the previous
// value back.
constexpr qint64 kLikeStaleVersion = 40904;

} // namespace

NotificationPreferencesViewModel::NotificationPreferencesViewModel(
    std::shared_ptr<NotificationPreferencesRepository> repository,
    std::shared_ptr<NotificationPreferencesCacheStore> cache, std::optional<qint64> accountId)
    : StateHolder<NotificationPreferencesState>(NotificationPreferencesState {})
    , m_repository(std::move(repository))
    , m_cache(std::move(cache))
    , m_accountId(accountId)
{
    const quint64 generation = ++m_generation;
    if (!m_accountId)
        return;
    // The coroutine holds a guarded pointer because the holder may be gone by the time the current
    // event has ended; load then never starts.
    const QPointer<NotificationPreferencesViewModel> self(this);
    const qint64 account = *m_accountId;
    fireAndForget([](QPointer<NotificationPreferencesViewModel> self, qint64 account, quint64 generation)
                      -> QCoro::Task<void> {
        co_await afterCurrentEvent();
        if (self)
            co_await self->load(account, generation);
    }(self, account, generation));
}

QCoro::Task<void> NotificationPreferencesViewModel::load(qint64 accountId, quint64 generation)
{
    const QPointer<NotificationPreferencesViewModel> self(this);
    // Local copies keep the cache and the repository alive across the waits, even if the holder is
    // destroyed meanwhile.
    const std::shared_ptr<NotificationPreferencesCacheStore> cache = m_cache;
    const std::shared_ptr<NotificationPreferencesRepository> repository = m_repository;
    const std::optional<InteractionLike::NotificationPreference> cached = co_await cache->read(accountId);
    // The pointer is tested before the generation, since reading a member of a destroyed holder
    // would be invalid. A refresh that raised the number from 1 to 2 makes load 1 stop here.
    if (!self || generation != self->m_generation)
        co_return;
    // The cached value is shown with loading still set, as the server's answer is yet to come.
    if (cached)
        setState(NotificationPreferencesState { cached, true, false, nullptr });
    try {
        const InteractionLike::NotificationPreference fetched = co_await repository->fetchInteractionLike();
        if (!self || generation != self->m_generation)
            co_return;
        self->setState(NotificationPreferencesState { fetched, false, false, nullptr });
        co_await cache->write(accountId, fetched);
    } catch (...) {
        // After a failed fetch the cached value, if there is one, stays visible beside the error.
        if (self && generation == self->m_generation)
            self->setState(NotificationPreferencesState { cached, false, false, std::current_exception() });
    }
}

QCoro::Task<void> NotificationPreferencesViewModel::refresh()
{
    if (!m_accountId)
        co_return;
    // Raising the generation first turns a load that still runs into an outdated one.
    co_await load(*m_accountId, ++m_generation);
}

QCoro::Task<void> NotificationPreferencesViewModel::setInteractionLike(bool enabled)
{
    const QPointer<NotificationPreferencesViewModel> self(this);
    const std::optional<InteractionLike::NotificationPreference> previous = state().preference;
    // One save runs at a time, so the version sent below belongs to the value on screen.
    if (!previous || !m_accountId || state().isSaving || previous->enabled == enabled)
        co_return;
    const qint64 accountId = *m_accountId;
    const std::shared_ptr<NotificationPreferencesCacheStore> cache = m_cache;
    InteractionLike::NotificationPreference shown = *previous;
    shown.enabled = enabled;
    setState(NotificationPreferencesState { shown, true, true, nullptr });
    std::exception_ptr failure;
    try {
        const InteractionLike::NotificationPreference reply
            = co_await m_repository->updateInteractionLike(enabled, previous->version);
        // With the holder gone the save still counts as done, but nothing is published or cached.
        if (!self)
            co_return;
        self->setState(NotificationPreferencesState { reply, false, false, nullptr });
        co_await cache->write(accountId, reply);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        std::rethrow_exception(failure);
    // The exception is thrown again locally just to read its type and code; anything but an
    // ApiException counts as not stale.
    bool stale = false;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &api) {
        stale = api.code() == kLikeStaleVersion;
    } catch (...) {
    }
    // A stale version means the previous value is outdated too, so the record is loaded again
    // rather than restored.
    if (stale)
        co_await self->load(accountId, ++self->m_generation);
    else
        self->setState(NotificationPreferencesState { previous, false, false, failure });
    // The caller learns of the failed save even when the reload above succeeded.
    std::rethrow_exception(failure);
}
