#pragma once

#include <QString>

#include <optional>

// The value rules the membership and purchase records check when they are built, beside the JSON rules of
// JsonRead that decode them: each raises an argument error, a Membership format ClientError with an English
// message, which each record's decode turns into the reply error.
namespace MembershipRecordRules {

// The text must not be blank: "Invalid argument (<name>): must not be blank: <value>".
void requireText(const QString &value, const char *name);
// The same for a provider product id that is given.
void requireOptionalText(const std::optional<QString> &value);
[[noreturn]] void argumentError(const char *message);
// "Invalid argument (<name>): <message>: <value>".
[[noreturn]] void argumentError(const char *name, const QString &value, const char *message);

} // namespace MembershipRecordRules
