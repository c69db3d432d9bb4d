#pragma once

#include "api/chat/chat_share_preview_repository.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class ChatSharePreviewLoader;

// A share preview that takes longer yields nothing and cancels its request.
inline constexpr std::chrono::milliseconds kChatSharePreviewTimeout { 5000 };

// One loader with an empty queue per session identity and repository; disposed when nothing uses it.
extern const Provider<std::shared_ptr<ChatSharePreviewLoader>> chatSharePreviewLoaderProvider;
// The fetched preview of one share token: nothing while signed out, for a text that is not a share token, on a
// time-out and on every failure. Kept while a card watches it; no expiry and no persistence.
extern const AsyncProviderFamily<std::optional<ChatSharePreview>, QString> chatSharePreviewProvider;
