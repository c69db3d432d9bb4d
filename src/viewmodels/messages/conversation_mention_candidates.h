#pragma once

#include "viewmodels/messages/conversation_mention_search.h"

class ProviderContainer;

// The mention search's members: the first page (20) of the group's mention candidates from the repository the
// container holds at the time of the search. An answer that arrives after the session identity changed fails
// with CancelledError, which the search drops without a message.
[[nodiscard]] ConversationMentionSearch::CandidateFetcher conversationMentionCandidateFetcher(ProviderContainer &container);
