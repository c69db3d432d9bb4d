/*
 * Builds the presence of a single peer, plus the session scope and the operation lane that those
 * builds share. A peer's build watches identity, connection, foreground and client, so a change in
 * one of them replaces it; when a condition fails it yields a holder without a watch. Otherwise it
 * opens a watch from the shared lane, a new transport and three tests that tell whether work may
 * still go on. Scope and lane are separate providers, so an unsubscription left behind by an ended
 * build can still run.
 */
#include "services/im/im_presence_providers.h"

#include "platform/session/session_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_presence_lane.h"
#include "services/im/im_presence_transport.h"
#include "services/im/im_presence_watch.h"
#include "services/im/presence_scope.h"
#include "utils/clock.h"

namespace {

// Gives null when there is no client or the client offers no transport, and the caller hands that
// null on to ImPeerPresence. Exceptions are left to the caller, which falls back to a holder
// without a watch.
std::unique_ptr<ImPresenceWatch> openPeerPresenceWatch(Ref &ref, const QString &peerId, const SessionIdentity &identity,
    const std::shared_ptr<ImChatClient> &client, const std::shared_ptr<bool> &alive)
{
    if (!client)
        return nullptr;
    const std::shared_ptr<PresenceScope> scope = ref.read(presenceScopeProvider);
    const std::shared_ptr<ImPresenceLane> lane = ref.read(presenceLaneProvider);
    Clock &clock = *ref.read(imConnectionClockProvider);

    const std::weak_ptr<PresenceScope> weakScope = scope;
    // The transport talks to the client's SDK: a deferred unsubscription is dropped with the client too.
    const std::weak_ptr<ImChatClient> weakClient = client;
    // The lane may keep this test long after the build has ended, so it holds scope and client
    // weakly and does not prolong their lives. The identity is a copy: the test asks about the
    // session the watch was made for, not the one signed in now.
    ImPresenceWatch::Test current = [weakScope, weakClient, identity] {
        const auto target = weakScope.lock();
        return target && target->isCurrent(identity) && !weakClient.expired();
    };
    // Kept apart from `current` because the lane treats the two differently: a failed `current`
    // drops a deferred unsubscription, while a failed `ready` only postpones it.
    ImPresenceWatch::Test ready = [weakScope] {
        const auto target = weakScope.lock();
        return target && target->isConnected();
    };
    // Adds the build's own flag, so a replaced build stops acting even though session and
    // connection still hold. The deferred unsubscription uses the other two tests, since it is
    // queued when the build is already over.
    ImPresenceWatch::Test live = [alive, current, ready] { return *alive && current() && ready(); };

    std::shared_ptr<ImPresenceTransport> transport = client->openPresenceTransport();
    if (!transport)
        return nullptr;
    return std::make_unique<ImPresenceWatch>(
        std::move(transport), lane, peerId, ImPresenceWatch::Tests { current, ready, live }, clock);
}

} // namespace

const NotifierProvider<ImPresenceForeground> imPresenceForegroundProvider(
    "imPresenceForegroundProvider", [](Ref &) { return std::make_shared<ImPresenceForeground>(); });

const Provider<std::shared_ptr<PresenceScope>> presenceScopeProvider("presenceScopeProvider", [](Ref &ref) {
    auto scope = std::make_shared<PresenceScope>();
    const std::weak_ptr<PresenceScope> weak = scope;
    // The callbacks hold the scope weakly: they do not keep it alive and do nothing once it is
    // gone.
    ref.listen(
        sessionIdentityProvider,
        [weak](const SessionIdentity &next) {
            if (const auto target = weak.lock())
                target->setIdentity(next);
        },
        true);
    ref.listen(
        imConnectionStateProvider,
        [weak](const ImConnectionState &next) {
            // Only Connected passes true; every other state of the connection counts as not
            // connected.
            if (const auto target = weak.lock())
                target->setConnected(next == ImConnectionState::Connected);
        },
        true);
    ref.onDispose([weak] {
        if (const auto target = weak.lock())
            target->dispose();
    });
    return scope;
});

const Provider<std::shared_ptr<ImPresenceLane>> presenceLaneProvider("presenceLaneProvider",
    [](Ref &ref) { return std::make_shared<ImPresenceLane>(*ref.read(imConnectionClockProvider)); });

const NotifierProviderFamily<ImPeerPresence, QString> imPeerPresenceProvider
    = NotifierProviderFamily<ImPeerPresence, QString>::autoDispose(
        "imPeerPresenceProvider", [](Ref &ref, const QString &peerId) -> std::shared_ptr<ImPeerPresence> {
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            const ImConnectionState connection = ref.watch(imConnectionStateProvider);
            const bool foreground = ref.watch(imPresenceForegroundProvider);
            const std::shared_ptr<ImChatClient> client = ref.watch(imChatClientProvider);
            // The four watches come before this return on purpose: a build that gives up here is
            // still replaced when one of those values changes. The peer id is trimmed for this
            // test only and is passed on as it came.
            if (!identity.hasAuthenticatedUser() || peerId.trimmed().isEmpty()
                || connection != ImConnectionState::Connected || !foreground)
                return std::make_shared<ImPeerPresence>();

            const auto alive = std::make_shared<bool>(true);
            std::unique_ptr<ImPresenceWatch> watch;
            try {
                watch = openPeerPresenceWatch(ref, peerId, identity, client, alive);
            } catch (...) {
                // A client that is not ready: unknown, and nothing asked of the service.
                return std::make_shared<ImPeerPresence>();
            }
            auto presence = std::make_shared<ImPeerPresence>(std::move(watch));
            const std::weak_ptr<ImPeerPresence> weak = presence;
            // Lowering the flag first makes the live test fail before the holder is disposed, and
            // also for work that is still suspended. The weak pointer keeps this callback from
            // owning the holder.
            ref.onDispose([alive, weak] {
                *alive = false;
                if (const auto target = weak.lock())
                    target->dispose();
            });
            return presence;
        });
