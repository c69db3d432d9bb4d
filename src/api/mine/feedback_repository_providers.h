#pragma once

#include "providers/provider.h"

#include <memory>

class FeedbackRepository;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<FeedbackRepository>> feedbackRepositoryProvider;
