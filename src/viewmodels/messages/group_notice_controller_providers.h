#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "viewmodels/messages/group_notice_controller.h"
#include "viewmodels/messages/group_notice_state.h"

// The session key the notices load for; it notifies only when the key changes by value.
extern const Provider<GroupNoticeSessionKey> groupNoticeSessionKeyProvider;
// The notice controller, alive while a screen watches it. A new session key or an invalidation (a push about
// group notices) makes a new controller that loads from scratch; the old one cancels its requests.
extern const NotifierProvider<GroupNoticeController> groupNoticeControllerProvider;
