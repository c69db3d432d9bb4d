/*
 * Loads the companion switches for the current session and keeps them fresh. A session that is
 * signed out or still has its profile to complete gets the all-off status at once. For other
 * sessions a listener on the application state is set up first, then the status is requested. When
 * the app returns, the listener invalidates the build and the load runs again from the top.
 */
#include "api/companion/companion_status_providers.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "stores/auth/session_providers.h"

#include <QGuiApplication>

#include <memory>

namespace {

const QString kStatusPath = QStringLiteral("/companion/status");

bool inBackground(Qt::ApplicationState state)
{
    // Losing focus is not going to the background: only a hidden or suspended app is.
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

// Invalidates this build when the app comes back from the background, until the build ends.
void reloadOnResume(const Ref &ref)
{
    auto *app = qGuiApp;
    if (!app)
        return;
    // Starts from the current state, so a build made while the app is hidden already counts the
    // next activation as a return. It is shared because the handler has to update it between
    // calls.
    auto wasInBackground = std::make_shared<bool>(inBackground(app->applicationState()));
    const Ref self = ref;
    const auto connection = QObject::connect(
        app, &QGuiApplication::applicationStateChanged, app, [self, wasInBackground](Qt::ApplicationState state) {
            // Active, Inactive, Active reloads nothing. Hidden, Inactive, Active reloads once, at
            // Inactive.
            const bool resumed = *wasInBackground && !inBackground(state);
            *wasInBackground = inBackground(state);
            if (resumed && self.mounted())
                self.invalidateSelf();
        });
    // The connection hangs on the application object, which outlives the build, so without this
    // each rebuild would leave one more listener behind.
    ref.onDispose([connection]() { QObject::disconnect(connection); });
}

QCoro::Task<CompanionStatus> loadStatus(Ref ref)
{
    (void)ref.watch(sessionIdentityProvider);
    const SessionState session = ref.watch(sessionStoreProvider);
    if (!session.isAuthenticated() || session.nextStep == QStringLiteral("complete_profile"))
        co_return CompanionStatus::allOff();
    // Comes before the await, so a return to the foreground during the read is noticed too.
    reloadOnResume(ref);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
    auto reading = client->get<CompanionStatus>(
        kStatusPath, [](const Json &data) { return CompanionStatus::fromJson(ApiDecoders::object(data)); });
    CompanionStatus status = co_await std::move(reading);
    co_return status;
}

} // namespace

const AsyncProvider<CompanionStatus> companionStatusProvider
    = AsyncProvider<CompanionStatus>::autoDispose("companionStatusProvider", loadStatus);
