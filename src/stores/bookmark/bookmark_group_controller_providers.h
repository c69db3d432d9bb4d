#pragma once

#include "providers/notifier_provider.h"
#include "stores/bookmark/bookmark_group_controller.h"

// One controller per session identity, shared by every bookmark screen, the move sheet and the post page. A new
// identity disposes the old controller and builds an empty one; it loads only when a user calls reload().
extern const NotifierProvider<BookmarkGroupController> bookmarkGroupControllerProvider;
