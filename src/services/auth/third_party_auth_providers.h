#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"
#include "services/auth/third_party_auth_capabilities.h"
#include "services/auth/third_party_auth_config.h"

#include <QStringList>

#include <memory>

class ThirdPartyAuthService;

// This build's providers for sign-in and for binding: none on the desktop.
extern const Provider<ThirdPartyAuthCapabilities> thirdPartyAuthCapabilitiesProvider;
// The ids the providers know this app by: blank on the desktop.
extern const Provider<ThirdPartyAuthConfig> thirdPartyAuthConfigProvider;
// One service per container, over the desktop's unavailable SDK adapters and the system clock.
extern const Provider<std::shared_ptr<ThirdPartyAuthService>> thirdPartyAuthServiceProvider;
// The sign-in providers to show: the login set as it is unless it offers "apple"; then "apple", and "weixin" and
// "douyin" when their app answers within 2 seconds that it is installed. The login page and the account security
// settings invalidate it whenever the app comes back to the foreground.
extern const AsyncProvider<QStringList> thirdPartyLoginAvailabilityProvider;
