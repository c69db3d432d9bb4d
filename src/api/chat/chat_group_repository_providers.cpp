/*
 * Wires group repositories to the network client and loads the signed-in user's active groups into
 * a table keyed by chat group id. The table's loader registers what it depends on first, then
 * walks the cursor pages of fetchMine one after another, each request taking the cursor of the
 * page before it. Nothing partial is handed out: the table is returned when the walk ends, or the
 * failure of a page ends the load.
 */
#include "api/chat/chat_group_repository_providers.h"

#include "api/chat/group_governance_providers.h"
#include "api/chat/group_governance_repository.h"
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_providers.h"
#include "api/media/image_upload_providers.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "utils/text.h"

namespace {

// Bounds one load even if the service keeps reporting more: 100 pages of 50 ask for at most 5000
// groups, and later ones are left out without an error.
constexpr int kChatGroupProfileMaxPages = 100;

} // namespace

const Provider<std::shared_ptr<ChatGroupRepository>> chatGroupRepositoryProvider(
    "chatGroupRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ChatGroupRepository> {
        return std::make_shared<NetworkChatGroupRepository>(
            ref.watch(networkClientProvider), ref.watch(imageUploadRepositoryProvider));
    });

const Provider<std::shared_ptr<GroupGovernanceRepository>> groupGovernanceRepositoryProvider(
    "groupGovernanceRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupGovernanceRepository> {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<NetworkGroupGovernanceRepository>(
            ref.watch(networkClientProvider), ref.read(groupGovernanceClockProvider));
    });

const AsyncProvider<QHash<QString, ChatGroupSummary>> chatGroupConversationProfilesProvider(
    "chatGroupConversationProfilesProvider", [](Ref ref) -> QCoro::Task<QHash<QString, ChatGroupSummary>> {
        const std::optional<QString> accessToken
            = ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return state.accessToken; }));
        const std::shared_ptr<ChatGroupRepository> repository = ref.watch(chatGroupRepositoryProvider);
        // Stands before the signed-out return and the first co_await, so the reload is registered
        // on every path.
        StaleChange::reloadOn(ref, kChatGroupProfilesKind);
        QHash<QString, ChatGroupSummary> profiles;
        if (!accessToken || accessToken->isEmpty())
            co_return profiles;
        std::optional<QString> cursor;
        for (int pages = 0; pages < kChatGroupProfileMaxPages; ++pages) {
            ChatGroupMineQuery query;
            query.cursor = cursor;
            query.limit = 50;
            auto listing = repository->fetchMine(QStringLiteral("active"), query);
            const CursorPage<ChatGroupSummary> page = co_await std::move(listing);
            for (const ChatGroupSummary &summary : page.items) {
                // Groups without a chat id, or with a blank one, cannot be looked up and are
                // skipped; for a repeated id the later summary replaces the earlier.
                const QString key = summary.providerGroupId ? Text::trim(*summary.providerGroupId) : QString();
                if (!key.isEmpty())
                    profiles.insert(key, summary);
            }
            // hasMore alone is not enough: without a cursor the next request would ask for the
            // first page again.
            if (!page.hasMore || !page.nextCursor || page.nextCursor->isEmpty())
                break;
            cursor = page.nextCursor;
        }
        co_return profiles;
    });
