/*
 * Connects the HTTP client's token handling to the app's session. The token store built here is
 * given no tokens of its own: its callbacks read and write the session store at the moment they
 * are called, and clearing goes through the termination coordinator. The client binding puts that
 * store behind an interceptor and passes user objects from refresh answers on to the user manager.
 */
#include "api/client/auth_token_store_providers.h"

#include "api/client/app_http_client.h"
#include "api/client/auth_token_interceptor.h"
#include "api/client/auth_token_store.h"
#include "async/fire_and_forget.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "models/user/qn_user.h"
#include "platform/http/http_client.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_providers.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "stores/auth/session_termination_coordinator.h"

namespace {

std::optional<AuthTokenSnapshot> tokensOf(const SessionState &state)
{
    // Both tokens are needed: a session holding just one of them is reported as having none.
    if (!state.accessToken || !state.refreshToken)
        return std::nullopt;
    // A state without a next step is handed out as entry_home, and a later save of that snapshot
    // writes that value into the session.
    return AuthTokenSnapshot { *state.accessToken, *state.refreshToken,
        state.nextStep.value_or(QStringLiteral("entry_home")), state.userId };
}

// The store's callbacks reach the container through the Ref of the build that made them; once that build is
// over (the container went away) every callback answers neutrally.
CallbackAuthTokenStore::Callbacks sessionCallbacks(const Ref &self)
{
    CallbackAuthTokenStore::Callbacks callbacks;
    callbacks.sessionIdentity = [self]() -> Json {
        if (!self.mounted())
            return Json();
        return self.read(sessionStoreProvider).generation;
    };
    callbacks.read = [self]() -> std::optional<AuthTokenSnapshot> {
        if (!self.mounted())
            return std::nullopt;
        return tokensOf(self.read(sessionStoreProvider));
    };
    callbacks.save = [self](const AuthTokenSnapshot &snapshot) {
        if (!self.mounted())
            return;
        SessionStore::SetSessionOptions options;
        options.userId = snapshot.userId;
        self.read(sessionStoreProvider.notifier())
            ->setSession(snapshot.accessToken, snapshot.nextStep, snapshot.refreshToken, options);
    };
    callbacks.prepareRefresh = [self](AuthTokenSnapshot snapshot) {
        if (!self.mounted())
            return CallbackAuthTokenStore::noRefreshRequestId();
        return self.read(sessionStoreProvider.notifier())->prepareRefresh(std::move(snapshot));
    };
    // Both pairs go to the session store, which gets to see the tokens the refresh started from
    // beside the new ones.
    callbacks.commitRefresh = [self](AuthTokenSnapshot expected, AuthTokenSnapshot next) {
        if (!self.mounted())
            return CallbackAuthTokenStore::refreshNotCommitted();
        return self.read(sessionStoreProvider.notifier())->commitRefresh(std::move(expected), std::move(next));
    };
    callbacks.clear = [self]() {
        if (!self.mounted())
            return;
        // The server has rejected the session already; the views fall back to signed-out at once.
        SessionTerminationOptions options;
        options.serverAlreadyConfirmed = true;
        options.clearImmediately = true;
        // The callback returns without waiting for the termination to finish; a failure is only
        // logged, since the caller has no way to receive it.
        auto run = self.read(sessionTerminationCoordinatorProvider.notifier())->terminate(options);
        fireAndForget(std::move(run), [](std::exception_ptr) {
            NamedLog::authRecovery().line(QStringLiteral("termination_cleanup_unconfirmed"));
        });
    };
    return callbacks;
}

// A refresh answer's user object replaces the bound user's record; a record that does not decode is dropped.
void adoptRefreshedUser(const Ref &self, const Json &user)
{
    if (!self.mounted())
        return;
    QNUserManager *manager = self.read(qnUserManagerProvider);
    auto update = manager->updateUser(QNUser::fromJson(user));
    fireAndForget(std::move(update), [](std::exception_ptr) {});
}

} // namespace

const Provider<std::shared_ptr<AuthTokenStore>> authTokenStoreProvider(
    "authTokenStoreProvider", [](Ref &ref) -> std::shared_ptr<AuthTokenStore> {
        return std::make_shared<CallbackAuthTokenStore>(sessionCallbacks(ref));
    });

const Provider<AppHttpClientBinding> appHttpClientBindingProvider("appHttpClientBindingProvider", [](Ref &ref) {
    // Watched, so a new store yields a new binding; the diagnostics below are only read and cause
    // no rebuild.
    const std::shared_ptr<AuthTokenStore> store = ref.watch(authTokenStoreProvider);
    AppHttpClientBinding binding;
    // The interceptor sends its refresh and its retries through the client it sits in.
    binding.tokenInterceptor
        = [store](HttpClient &client, OnUserSnapshot onUserSnapshot) -> std::shared_ptr<HttpInterceptor> {
        // The interceptor gets the client's bare address, so it must not outlive that client; the
        // store is shared and stays alive with it.
        return std::make_shared<AuthTokenInterceptor>(&client, &client, store, std::move(onUserSnapshot));
    };
    // The callback needs its own Ref, since the parameter is a reference that need not outlast
    // this build call.
    binding.onUserSnapshot = [self = Ref(ref)](const Json &user) { adoptRefreshedUser(self, user); };
    binding.diagnostics = ref.read(diagnosticErrorsProvider);
    return binding;
});
