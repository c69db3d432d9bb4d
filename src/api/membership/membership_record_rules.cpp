/*
 * Raises argument errors for the value checks that records make while they are built. The two
 * require functions test a text and hand a failure to an argumentError overload, which ends the
 * call by throwing a ClientError.
 */
#include "api/membership/membership_record_rules.h"

#include "utils/client_error.h"
#include "utils/text.h"

namespace MembershipRecordRules {

void argumentError(const char *message)
{
    throw ClientError(ClientError::Domain::Membership, ClientError::Kind::Format, QString::fromUtf8(message), false);
}

void argumentError(const char *name, const QString &value, const char *message)
{
    // All three values go in with one arg call, so a "%1" inside the value stays as text.
    throw ClientError(ClientError::Domain::Membership, ClientError::Kind::Format,
        QStringLiteral("Invalid argument (%1): %2: %3").arg(QString::fromUtf8(name), QString::fromUtf8(message), value),
        false);
}

void requireText(const QString &value, const char *name)
{
    if (Text::trim(value).isEmpty())
        argumentError(name, value, "must not be blank");
}

void requireOptionalText(const std::optional<QString> &value)
{
    // An absent id passes, but one that is given and blank fails.
    if (value)
        requireText(*value, "providerProductId");
}

} // namespace MembershipRecordRules
