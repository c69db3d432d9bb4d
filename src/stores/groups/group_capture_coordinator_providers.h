#pragma once

#include "providers/provider.h"

#include <memory>

class GroupCaptureCoordinator;

// The application's capture coordinator, kept alive by the root view for the whole process. It follows the
// session identity and the application's foreground, and is disposed with the provider.
extern const Provider<std::shared_ptr<GroupCaptureCoordinator>> groupCaptureCoordinatorProvider;
