#pragma once

#include "providers/notifier_provider.h"
#include "stores/post/post_interaction_coordinator.h"

// The app-wide coordinator of post likes, bookmarks and comment counts, kept for the life of the process and
// built again (empty) whenever the session identity changes. Watch it for the state; call its operations on
// read(postInteractionCoordinatorProvider.notifier()).
extern const NotifierProvider<PostInteractionCoordinator> postInteractionCoordinatorProvider;
