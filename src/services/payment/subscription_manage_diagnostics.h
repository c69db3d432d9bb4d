#pragma once

#include <QString>

#include <exception>

class ThrottledDebugPrinter;

// What a failed opening of the platform's subscription management tells support, never the error's message:
// "{type: <the error's class>}", and for a native refusal also its code and, from its details, each of
// "stage", "domain", "native_code", "underlying_domain" and "underlying_code" that is a text or an integer,
// e.g. "{type: PlatformChannelError, code: manage_failed, stage: show_sheet, native_code: 2}".
[[nodiscard]] QString subscriptionManageFailureDetails(const std::exception_ptr &error);

// Writes "[MembershipSubscription] manage failed: " with the details, then the stack under
// "[MembershipSubscription] manage", through the throttled printer of the debug log (the process's unless given),
// so a run of failures neither floods the log nor loses a line. Never fails.
void logSubscriptionManageFailure(const std::exception_ptr &error, const QString &stackTrace);
void logSubscriptionManageFailure(const std::exception_ptr &error, const QString &stackTrace, ThrottledDebugPrinter &printer);
