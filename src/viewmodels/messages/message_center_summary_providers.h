#pragma once

#include "api/notification/notification_records.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "viewmodels/messages/message_center_session_key.h"
#include "viewmodels/messages/message_center_summary_controller.h"

#include <optional>

class ProviderContainer;
class Ref;

// The current key, rebuilt only when it changes by value.
extern const Provider<MessageCenterSessionKey> messageCenterSessionKeyProvider;
// The one controller and its state; invalidating it (a social push, the end of a session) loads again on the same
// controller.
extern const NotifierProvider<MessageCenterSummaryController> messageCenterSummaryProvider;
// The counts to show, or none until they were loaded for the current key.
extern const Provider<std::optional<MessageCenterSummary>> visibleMessageCenterSummaryProvider;

// Starts a silent refresh of the counts without waiting for it.
void refreshMessageCenterSummary(const Ref &ref);
void refreshMessageCenterSummary(ProviderContainer &container);
