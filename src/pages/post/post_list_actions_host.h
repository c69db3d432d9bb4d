#pragma once

#include "viewmodels/post/post_list_actions.h"

#include <QPointer>

class ProviderContainer;
class QWidget;
class RouteNavigator;

// The usual host of a list's action row: the comments sheet (the post screen in its comments-only form) and the
// share sheet over the given view, and the kit's toasts. Bound to the view: once it is gone nothing shows. The
// container must outlive the host.
[[nodiscard]] PostListActionsHost makePostListActionsHost(
    ProviderContainer &container, QWidget *context, RouteNavigator *navigator = nullptr);
