#include "stores/groups/group_capture_coordinator_providers.h"

#include "stores/groups/group_capture_coordinator.h"

const Provider<std::shared_ptr<GroupCaptureCoordinator>> groupCaptureCoordinatorProvider(
    "groupCaptureCoordinatorProvider", [](Ref &) { return std::shared_ptr<GroupCaptureCoordinator>(); });
