#pragma once

#include "providers/provider.h"

#include <memory>

class ChatSharePreviewRepository;
class WebPagePreviewRepository;

// One repository over the network client.
extern const Provider<std::shared_ptr<WebPagePreviewRepository>> webPagePreviewRepositoryProvider;
// The one repository, on the network client and its API base.
extern const Provider<std::shared_ptr<ChatSharePreviewRepository>> chatSharePreviewRepositoryProvider;
