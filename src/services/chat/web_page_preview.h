#pragma once

#include "api/chat/web_page_preview_repository.h"
#include "models/chat/web_page_preview_rule.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class WebPagePreviewLoader;


// URLs longer than this are never requested.
inline constexpr qsizetype kWebPagePreviewMaxUrlLength = 2048;

// One loader per session identity and repository; disposed when no preview uses it.
extern const Provider<std::shared_ptr<WebPagePreviewLoader>> webPagePreviewLoaderProvider;
// The preview of one URL text: nothing while signed out, for a URL that may not be previewed and on every
// failure. It lives while a card watches it; the last card going away cancels its request.
extern const AsyncProviderFamily<std::optional<WebPagePreview>, QString> webPagePreviewProvider;
