/*
 * Builds the managed-group notice repository over the watched network client and binds it to the
 * signed-in session.
 */
#include "api/chat/group_notice_repository_providers.h"

#include "api/chat/group_notice_repository.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "providers/selection.h"

#include <utility>

// The selected pair is discarded: it is watched only so that a change of either value triggers the
// rebuild.
const Provider<std::shared_ptr<GroupNoticeRepository>> groupNoticeRepositoryProvider(
    "groupNoticeRepositoryProvider", [](Ref &ref) -> std::shared_ptr<GroupNoticeRepository> {
        (void)ref.watch(select(sessionStoreProvider,
            [](const SessionState &state) { return std::make_pair(state.userId, state.generation); }));
        return std::make_shared<NetworkGroupNoticeRepository>(ref.watch(networkClientProvider));
    });
