/*
 * Declares the capture repository's provider; the forward declaration suffices for shared_ptr.
 */
#pragma once

#include "providers/provider.h"

#include <memory>

class GroupCaptureRepository;

extern const Provider<std::shared_ptr<GroupCaptureRepository>> groupCaptureRepositoryProvider;
