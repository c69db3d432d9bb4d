/*
 * Builds the feedback repository from two watched sources, the network client and the legal
 * purpose source, so a change in either one produces a new repository.
 */
#include "api/mine/feedback_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/legal/legal_purpose_source_provider.h"
#include "api/mine/network_feedback_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<FeedbackRepository>> feedbackRepositoryProvider(
    "feedbackRepositoryProvider", [](Ref &ref) -> std::shared_ptr<FeedbackRepository> {
        return std::make_shared<NetworkFeedbackRepository>(
            ref.watch(networkClientProvider), ref.watch(legalPurposeSourceProvider));
    });
