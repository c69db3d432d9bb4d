/*
 * Loads and saves one privacy setting as an asynchronous value tied to a session.
 * fetchForSession() supplies the loaded value or throws; save() moves the state from loading to
 * data or error itself, carrying the previous value along. Both hold their own repository pointer
 * across the wait.
 */
#include "viewmodels/mine/contact_discovery_view_model.h"

#include "api/im/contact_discovery_repository.h"
#include "utils/client_error.h"

ContactDiscoveryViewModel::ContactDiscoveryViewModel(std::shared_ptr<ContactDiscoveryRepository> repository)
    : m_repository(std::move(repository))
{
}

QCoro::Task<ContactDiscoverySettings> ContactDiscoveryViewModel::fetchForSession()
{
    const auto repository = m_repository;
    auto request = repository->fetch();
    const ContactDiscoverySettings settings = co_await std::move(request);
    if (settings.requiredNoticeVersion != ContactDiscoverySettings::kNoticeVersion)
        // The account-level privacy records share the session domain: they belong to the signed-in account.
        throw ClientError(ClientError::Domain::Session, ClientError::Kind::Format, QString::fromUtf16(kUnavailable), true);
    co_return settings;
}

QCoro::Task<void> ContactDiscoveryViewModel::save(bool discoverable)
{
    if (state().isLoading())
        co_return;
    const QPointer<ContactDiscoveryViewModel> self(this);
    const AsyncValue<ContactDiscoverySettings> previous = state();
    // Taken before the request, so an answer that arrives after a switch of session is not written
    // into the new one's state.
    const SessionIdentity identity = currentSessionIdentity();
    setState(AsyncValue<ContactDiscoverySettings>::loading(previous));
    const auto repository = m_repository;
    std::optional<ContactDiscoverySettings> settings;
    try {
        auto request = repository->save(discoverable);
        settings = co_await std::move(request);
    } catch (...) {
        if (self && self->isCurrentSession(identity))
            self->setState(AsyncValue<ContactDiscoverySettings>::error(std::current_exception()).copyWithPrevious(previous));
        // Rethrown even when the state was left alone, so the caller learns of the failure; past
        // this block settings has a value.
        throw;
    }
    if (self && self->isCurrentSession(identity))
        self->setState(AsyncValue<ContactDiscoverySettings>::data(*settings));
}
