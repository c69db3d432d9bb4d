/*
 * Supplies moderation answers from the server: what the account may do, whether moderation is on,
 * and the state of a post or case. Each asynchronous provider registers everything it depends on
 * first, then asks once and returns the decoded answer. They watch the session identity, so an
 * answer belongs to the account it was fetched for, and most go through the shared repository.
 */
#include "api/community/community_moderation_providers.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "api/community/community_moderation_capabilities.h"
#include "api/community/moderation_case.h"
#include "api/community/network_community_moderation_repository.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "stores/community/community_content_change.h"

const Provider<std::shared_ptr<CommunityModerationRepository>> communityModerationRepositoryProvider(
    "communityModerationRepositoryProvider", [](Ref &ref) -> std::shared_ptr<CommunityModerationRepository> {
        return std::make_shared<NetworkCommunityModerationRepository>(ref.watch(networkClientProvider));
    });

const AsyncProvider<CommunityModerationCapabilities> communityModerationCapabilitiesProvider
    = AsyncProvider<CommunityModerationCapabilities>::autoDispose("communityModerationCapabilitiesProvider",
        [](Ref ref) -> QCoro::Task<CommunityModerationCapabilities> {
            (void)ref.watch(sessionIdentityProvider);
            // The shared pointer lives in the coroutine frame, so the client stays alive for the
            // request even if its provider replaces it meanwhile.
            const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
            // This read goes straight to the client and borrows the repository's constant, so the
            // path has one definition.
            auto reading = client->get<CommunityModerationCapabilities>(
                QString::fromLatin1(NetworkCommunityModerationRepository::kCapabilitiesPath),
                &CommunityModerationCapabilities::fromJson);
            co_return co_await std::move(reading);
        });

const AsyncProvider<bool> communityModerationCanHideProvider = AsyncProvider<bool>::autoDispose(
    "communityModerationCanHideProvider", [](Ref ref) -> QCoro::Task<bool> {
        (void)ref.watch(sessionIdentityProvider);
        const std::shared_ptr<CommunityModerationRepository> repository
            = ref.watch(communityModerationRepositoryProvider);
        // An error thrown by the request is not turned into false; it leaves through the task.
        auto reading = repository->canHide();
        const bool canHide = co_await std::move(reading);
        co_return canHide;
    });

const AsyncProvider<bool> communityModerationEnabledProvider = AsyncProvider<bool>::autoDispose(
    "communityModerationEnabledProvider", [](Ref ref) -> QCoro::Task<bool> {
        // Watching the identity drops one account's answer when another signs in.
        (void)ref.watch(sessionIdentityProvider);
        const std::shared_ptr<CommunityModerationRepository> repository
            = ref.watch(communityModerationRepositoryProvider);
        auto reading = repository->enabled();
        const bool enabled = co_await std::move(reading);
        co_return enabled;
    });

const AsyncProviderFamily<std::optional<ModerationCase>, qint64> contentDispositionProvider
    = AsyncProviderFamily<std::optional<ModerationCase>, qint64>::autoDispose(
        "contentDispositionProvider", [](Ref ref, qint64 postId) -> QCoro::Task<std::optional<ModerationCase>> {
            // The change is matched by the id as text: post 42 reloads on the key "42" of this
            // kind. Registering before the co_await means that a change arriving while the request
            // travels is not missed.
            StaleChange::reloadOn(ref, kPostDispositionKind, QString::number(postId));
            (void)ref.watch(sessionIdentityProvider);
            const std::shared_ptr<CommunityModerationRepository> repository
                = ref.watch(communityModerationRepositoryProvider);
            // An empty optional is a valid answer here, distinct from a failed request, which
            // throws.
            auto reading = repository->disposition(QStringLiteral("post"), postId);
            co_return co_await std::move(reading);
        });

const AsyncProviderFamily<ModerationCase, qint64> authorDispositionProvider
    = AsyncProviderFamily<ModerationCase, qint64>::autoDispose(
        "authorDispositionProvider", [](Ref ref, qint64 caseId) -> QCoro::Task<ModerationCase> {
            StaleChange::reloadOn(ref, kModerationCaseKind, QString::number(caseId));
            (void)ref.watch(sessionIdentityProvider);
            const std::shared_ptr<CommunityModerationRepository> repository
                = ref.watch(communityModerationRepositoryProvider);
            // Looked up by case id rather than post id, and without an optional: the repository
            // has to give a case or fail.
            auto reading = repository->dispositionById(caseId);
            co_return co_await std::move(reading);
        });
