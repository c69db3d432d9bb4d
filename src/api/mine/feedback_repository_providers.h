#pragma once

#include "api/mine/feedback_legal_source.h"
#include "providers/provider.h"

#include <memory>

class FeedbackRepository;

// The legal runtime's purpose proof and v2 endpoint (bound at the application level).
extern const Provider<FeedbackLegalSource> feedbackLegalSourceProvider;
// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<FeedbackRepository>> feedbackRepositoryProvider;
