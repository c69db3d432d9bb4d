/*
 * Wires the view model to its store, repository, user manager and terminator, and restores the
 * current user of a stored session. Both view model providers share build and differ only in the
 * repository. The bootstrap loads the profile, then checks that the session is still the same
 * before writing to the store and the cache.
 */
#include "viewmodels/auth/auth_view_model_providers.h"

#include "api/auth/auth_repository.h"
#include "api/auth/auth_repository_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/auth/session_termination_coordinator.h"
#include "utils/text.h"

namespace {

// The repository and manager are watched, so a change of either leads to a new view model; the
// store is only read.
std::shared_ptr<AuthViewModel> build(Ref &ref, const Provider<std::shared_ptr<AuthRepository>> &repository)
{
    auto store = ref.read(sessionStoreProvider.notifier());
    auto built = ref.watch(repository);
    QNUserManager *manager = ref.watch(qnUserManagerProvider);
    // The container outlives every view model it made; the terminator is looked up when it is needed.
    ProviderContainer *container = &ref.container();
    // Reads the provider at each call, so the view model holds no terminator of its own that could
    // go stale.
    AuthViewModel::SessionTerminator terminate = [container]() {
        const AuthViewModel::SessionTerminator current = container->read(authSessionTerminatorProvider);
        return current();
    };
    return std::make_shared<AuthViewModel>(std::move(store), std::move(built), manager, std::move(terminate));
}

// Holding the coordinator by value keeps it alive until the sign-out sequence ends.
QCoro::Task<void> endConfirmedSession(std::shared_ptr<SessionTerminationCoordinator> coordinator)
{
    SessionTerminationOptions options;
    options.serverAlreadyConfirmed = true;
    options.clearImmediately = true;
    auto ending = coordinator->terminate(options);
    (void)co_await std::move(ending);
}

// Yields true on each path, so the result says only that the attempt is over, not that a user was
// loaded.
QCoro::Task<bool> bootstrapCurrentUser(Ref ref)
{
    const auto store = ref.read(sessionStoreProvider.notifier());
    const SessionState start = store->state();
    if (!start.isAuthenticated())
        co_return true;
    const QPointer<QNUserManager> manager = ref.read(qnUserManagerProvider);
    if (!manager || manager->currentUser())
        co_return true;
    const auto repository = ref.read(authRepositoryProvider);
    try {
        auto loading = repository->loadCurrentUser();
        QNUser user = co_await std::move(loading);
        const SessionState current = store->state();
        // The session may have changed during the load: if it began at generation 4 and the store
        // is now at 5, the profile belongs to the earlier session and is dropped.
        if (!current.isAuthenticated() || current.generation != start.generation)
            co_return true;
        // Ids are compared trimmed, so " 42" matches "42"; a session without a stored id accepts
        // the loaded one.
        if (current.userId && Text::trim(*current.userId) != Text::trim(user.id))
            co_return true;
        SessionStore::SetSessionOptions options;
        options.userId = user.id;
        // Uses the tokens of current, not start, and nothing waits between that read and this
        // write.
        store->setSession(*current.accessToken, current.nextStep.value_or(QStringLiteral("entry_home")),
            *current.refreshToken, options);
        // The manager may have gone during the load; the session has its user id by then.
        if (!manager)
            co_return true;
        auto caching = manager->cacheLoginUser(std::move(user));
        co_await std::move(caching);
    } catch (...) {
        // Quietly: the signed-in screens load the profile themselves.
    }
    co_return true;
}

} // namespace

const Provider<AuthViewModel::SessionTerminator> authSessionTerminatorProvider(
    "authSessionTerminatorProvider", [](Ref &ref) {
        // A session the server already ended: the local end runs at once, without a sign-out request.
        auto coordinator = ref.read(sessionTerminationCoordinatorProvider.notifier());
        return AuthViewModel::SessionTerminator([coordinator] { return endConfirmedSession(coordinator); });
    });

const Provider<std::shared_ptr<AuthViewModel>> authViewModelProvider(
    "authViewModelProvider", [](Ref &ref) { return build(ref, authRepositoryProvider); });

const Provider<std::shared_ptr<AuthViewModel>> currentPageLoginAuthViewModelProvider(
    "currentPageLoginAuthViewModelProvider", [](Ref &ref) { return build(ref, currentPageLoginAuthRepositoryProvider); });

const AsyncProvider<bool> qnUserSessionBootstrapProvider(
    "qnUserSessionBootstrapProvider", [](Ref ref) -> QCoro::Task<bool> { return bootstrapCurrentUser(ref); });
