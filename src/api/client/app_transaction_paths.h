#pragma once

#include <QString>

// Which requests carry the signed App Store app-transaction statement in "X-Apple-App-Transaction".
namespace AppTransactionPaths {

// Every "/payments/apple/v3/" path, and with membershipReads also the membership and bookmark reads; never the
// delivery, verification, catalog and module-capability calls, which the server must answer without one.
[[nodiscard]] bool needsStatement(const QString &path, bool membershipReads);

} // namespace AppTransactionPaths
