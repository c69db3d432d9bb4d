#include "api/companion/companion_status_providers.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "async/single_flight.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "stores/companion/companion_providers.h"

#include <QGuiApplication>

#include <memory>

namespace {

// The status request on its way for one session identity. A rebuild while it travels (the token refresh it
// caused, a session change that left the status's inputs alone, a router check or a resume) joins it instead of
// sending a second request; a new identity starts its own.
struct CompanionStatusFlight final {
    SessionIdentity identity;
    std::shared_ptr<SingleFlight<CompanionStatus>> requests = std::make_shared<SingleFlight<CompanionStatus>>();
};

const Provider<std::shared_ptr<CompanionStatusFlight>> companionStatusFlightProvider(
    "companionStatusFlightProvider", [](Ref &) { return std::make_shared<CompanionStatusFlight>(); });

QCoro::Task<CompanionStatus> requestStatus(std::shared_ptr<NetworkClient> client)
{
    auto reading = client->get<CompanionStatus>(
        QStringLiteral("/companion/status"), [](const Json &data) { return CompanionStatus::fromJson(ApiDecoders::object(data)); });
    CompanionStatus status = co_await std::move(reading);
    co_return status;
}

// Invalidates this build when the app comes back from the background, until the build ends.
void reloadOnResume(const Ref &ref)
{
    if (!qGuiApp)
        return;
    AppForeground &foreground = AppForeground::instance();
    const Ref self = ref;
    const auto connection = QObject::connect(&foreground, &AppForeground::resumed, &foreground, [self]() {
        if (self.mounted())
            self.invalidateSelf();
    });
    ref.onDispose([connection]() { QObject::disconnect(connection); });
}

QCoro::Task<CompanionStatus> loadStatus(Ref ref)
{
    StaleChange::reloadOn(ref, kCompanionEntryKind);
    StaleChange::reloadOn(ref, kCompanionStatusKind);
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const SessionState session = ref.watch(sessionStoreProvider);
    if (!session.isAuthenticated() || session.nextStep == QStringLiteral("complete_profile"))
        co_return CompanionStatus::allOff();
    reloadOnResume(ref);
    const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
    const std::shared_ptr<CompanionStatusFlight> flight = ref.read(companionStatusFlightProvider);
    if (flight->identity != identity) {
        // The old identity's request finishes for nobody here: its builds were dropped with the identity.
        flight->identity = identity;
        flight->requests = std::make_shared<SingleFlight<CompanionStatus>>();
    }
    // Held by the frame: a new identity may replace the flight while this request travels.
    const std::shared_ptr<SingleFlight<CompanionStatus>> requests = flight->requests;
    auto joined = requests->run([client] { return requestStatus(client); });
    CompanionStatus status = co_await std::move(joined);
    co_return status;
}

} // namespace

// The factory is a lambda that captures nothing, so the descriptor is a constant: a function pointer would be
// wrapped at start-up.
constinit const AsyncProvider<CompanionStatus> companionStatusProvider = AsyncProvider<CompanionStatus>::autoDispose(
    "companionStatusProvider", [](Ref ref) { return loadStatus(std::move(ref)); });
