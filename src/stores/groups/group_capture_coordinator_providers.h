#pragma once

#include "providers/provider.h"

#include <memory>

class GroupCaptureCoordinator;

// The application's capture coordinator, or none where this build watches no screen captures; conversation
// pages then skip every capture step.
extern const Provider<std::shared_ptr<GroupCaptureCoordinator>> groupCaptureCoordinatorProvider;
