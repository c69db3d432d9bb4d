#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QString>

#include <memory>

class PostPublicationRepository;
struct PostWatermarkPolicy;

// A new repository whenever the network client changes.
extern const Provider<std::shared_ptr<PostPublicationRepository>> postPublicationRepositoryProvider;
// The signed-in author's watermark policy; read again for another user or session generation, and on its stale
// change (StaleChange of kPostWatermarkPolicyKind), which the watermark sheet publishes after a save and the creator
// settings after the sheet closes.
extern const AsyncProvider<PostWatermarkPolicy> postWatermarkPolicyProvider;

inline const QString kPostWatermarkPolicyKind = QStringLiteral("post_watermark_policy");
