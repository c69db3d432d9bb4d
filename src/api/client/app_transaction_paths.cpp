/*
 * Decides from the path alone, by suffix, prefix and pattern, whether a request needs the
 * statement.
 */
#include "api/client/app_transaction_paths.h"

#include "utils/regex.h"

namespace {

bool isMembershipRead(const QString &path)
{
    // The id is a single segment: "/users/7/membership-appearance/v2" matches,
    // "/users/7/x/membership-appearance" does not.
    static const QRegularExpression kAppearance = Regex::anchored(QStringLiteral("/users/[^/]+/membership-appearance(/v2)?"));
    return path == QLatin1String("/membership/benefits") || path == QLatin1String("/membership/benefits/v2")
        || path.startsWith(QLatin1String("/membership/appearance"))
        || path.startsWith(QLatin1String("/membership/operations/"))
        || path.startsWith(QLatin1String("/me/bookmark-groups")) || path.startsWith(QLatin1String("/me/bookmarks"))
        || kAppearance.match(path).hasMatch();
}

} // namespace

bool AppTransactionPaths::needsStatement(const QString &path, bool membershipReads)
{
    // The exclusions must come first because they overlap the rules below:
    // "/payments/apple/v3/transactions/verify" has the payment prefix, yet has to return false.
    for (const auto suffix : {QLatin1String("/delivery"), QLatin1String("/transactions/verify"),
             QLatin1String("/membership/catalog"), QLatin1String("/membership/module-capabilities")}) {
        if (path.endsWith(suffix))
            return false;
    }
    if (path.startsWith(QLatin1String("/payments/apple/v3/")))
        return true;
    return membershipReads && isMembershipRead(path);
}
