#pragma once

#include <QString>

#include <exception>

// What a failed opening of the platform's subscription management tells support, never the error's message:
// "{type: <the error's class>}", and for a native refusal also its code and, from its details, each of
// "stage", "domain", "native_code", "underlying_domain" and "underlying_code" that is a text or an integer,
// e.g. "{type: PlatformChannelError, code: manage_failed, stage: show_sheet, native_code: 2}".
[[nodiscard]] QString subscriptionManageFailureDetails(const std::exception_ptr &error);

// Writes "[MembershipSubscription] manage failed: " with the details, then the stack under
// "[MembershipSubscription] manage", to the debug log. Never fails.
void logSubscriptionManageFailure(const std::exception_ptr &error, const QString &stackTrace);
