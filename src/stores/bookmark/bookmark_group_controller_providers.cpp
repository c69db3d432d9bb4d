/*
 * Builds the bookmark group controller anew when the session identity or the repository it watches
 * changes, and disposes the one it replaces.
 */
#include "stores/bookmark/bookmark_group_controller_providers.h"

#include "api/bookmark/bookmark_group_repository_providers.h"
#include "platform/session/session_providers.h"

const NotifierProvider<BookmarkGroupController> bookmarkGroupControllerProvider(
    "bookmarkGroupControllerProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        auto controller = std::make_shared<BookmarkGroupController>(ref.watch(bookmarkGroupRepositoryProvider));
        const std::weak_ptr<BookmarkGroupController> weak = controller;
        // The callback holds a weak pointer, so it does not itself keep the controller alive.
        ref.onDispose([weak] {
            if (const auto held = weak.lock())
                held->dispose();
        });
        return controller;
    });
