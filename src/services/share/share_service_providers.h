#pragma once

#include "models/share/share_capabilities.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <memory>

class ShareService;
class ShareSystem;

// ShareCapabilities::current(), computed once for the process.
extern const Provider<ShareCapabilities> configuredShareCapabilitiesProvider;
// What screens read; overriding either provider changes what every screen offers.
extern const Provider<ShareCapabilities> shareCapabilitiesProvider;
// Whether WeChat can be used for sharing; always false on this desktop.
extern const AsyncProvider<bool> wechatInstalledForShareProvider;
// A new NativeShareSystem on the app's platform messenger.
extern const Provider<std::shared_ptr<ShareSystem>> shareSystemProvider;
// Rebuilt when the share repository or the bridge changes.
extern const Provider<std::shared_ptr<ShareService>> shareServiceProvider;
