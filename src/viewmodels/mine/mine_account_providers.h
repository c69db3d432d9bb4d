#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/mine/contact_discovery_view_model.h"
#include "viewmodels/mine/post_visibility_view_model.h"

// Auto-disposed: a screen that opens again loads again. Invalidated when a session ends.
extern const NotifierProvider<PostVisibilityViewModel> postVisibilityViewModelProvider;
// Auto-disposed; built only where contact matching is available (never in this desktop build).
extern const NotifierProvider<ContactDiscoveryViewModel> contactDiscoveryViewModelProvider;
