/*
 * Assembles a remote legal state whose network and storage access are functions passed in, then
 * brings it up to date before handing it out. The release and preferences are checked before the
 * previous repository is closed, so a call that fails there leaves that repository as it was.
 */
#include "viewmodels/legal/remote_legal_preparation.h"

#include "api/legal/remote_legal_repository.h"
#include "platform/storage/preferences_store.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "utils/client_error.h"

RemoteLegalPreparation::RemoteLegalPreparation(std::shared_ptr<LegalRuntime> legal)
    : m_legal(std::move(legal))
{
}

RemoteLegalPreparation::~RemoteLegalPreparation()
{
    close();
}

// Does nothing before the first prepare(). The pointer is kept, so close() followed by the
// destructor closes the same repository twice, which its close() has to allow.
void RemoteLegalPreparation::close()
{
    if (m_repository)
        m_repository->close();
}

QCoro::Task<std::shared_ptr<RemoteLegalState>> RemoteLegalPreparation::prepare()
{
    const auto release = m_legal->packageRelease();
    if (!release)
        throw ClientError::legalState(QStringLiteral("Legal binding unavailable"));
    const std::shared_ptr<PreferencesStore> preferences = m_legal->preferences();
    if (!preferences)
        throw ClientError::legalState(QStringLiteral("Legal preferences unavailable"));
    const QString key = LegalRuntime::cacheKey(*release);
    // Every try starts over with a repository of its own.
    close();
    // The functions below share this local pointer, not the member, so a state from an earlier
    // prepare() stays with its own repository when the member is replaced.
    auto repository = std::make_shared<RemoteLegalRepository>();
    m_repository = repository;
    const LegalReleaseBinding shipped = *release;
    auto state = std::make_shared<RemoteLegalState>(
        shipped,
        [repository](QString revision) -> QCoro::Task<QString> {
            // The revision is a by-value parameter, so it lives in the coroutine frame and can be
            // moved on after the caller's argument is gone.
            auto fetching = repository->document(std::move(revision));
            QString text = co_await std::move(fetching);
            co_return text;
        },
        [repository, shipped]() -> QCoro::Task<QList<Json>> {
            auto fetching = repository->updates(shipped);
            QList<Json> updates = co_await std::move(fetching);
            co_return updates;
        },
        [preferences, key]() -> QCoro::Task<std::optional<QString>> { co_return preferences->getString(key); },
        [preferences, key](QString text) -> QCoro::Task<void> {
            // The store reports failure by its return value; throwing lets the state notice that
            // the text was not saved.
            if (!preferences->setString(key, text))
                throw ClientError::legalState(QStringLiteral("Legal cache write failed"));
            co_return;
        },
        m_legal->clock());
    // The cached state is restored before the server is asked. An exception that leaves either
    // step also ends prepare(), and no state is returned.
    auto restoring = state->restore();
    co_await std::move(restoring);
    auto checking = state->check();
    co_await std::move(checking);
    co_return state;
}
