#pragma once

#include "providers/provider.h"

#include <memory>

class NotificationRepository;

// A new repository for every signed-in user and session generation; the end of a session invalidates it.
extern const Provider<std::shared_ptr<NotificationRepository>> notificationRepositoryProvider;
