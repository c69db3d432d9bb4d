#pragma once

#include "api/companion/companion_status.h"
#include "providers/async_value.h"
#include "platform/session/session_identity.h"
#include "providers/provider_subscription.h"

#include <functional>

class ProviderContainer;

// What both companion entries follow: the signed-in identity and the companion status, with whether the last
// settled status read failed. A change of either runs the owner's callback, which reads the watch again.
class CompanionStatusWatch final {
public:
    struct Reading final {
        AsyncValue<CompanionStatus> status;
        // Another account since the last reading: what the providers still hold belongs to the previous one.
        bool accountChanged = false;
        // The last settled read failed; a reload keeps this until it settles.
        bool failed = false;
    };

    // The container must outlive the watch.
    CompanionStatusWatch(ProviderContainer &container, std::function<void()> changed);

    [[nodiscard]] Reading read();
    // Reads the status again (the retry notices' buttons).
    void retry();

private:
    ProviderContainer &m_container;
    SessionIdentity m_identity;
    bool m_failed = false;
    ProviderSubscription m_identityListener;
    ProviderSubscription m_status;
};
