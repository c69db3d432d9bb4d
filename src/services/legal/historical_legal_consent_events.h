#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class LegalReleaseBinding;
class PreferencesStore;

// Collects the acceptance events left in the remote legal caches of earlier builds (and in caches set aside as
// unreadable) for `accountId`: every key of the family "remote_legal_<environment>_<id>_<platform>" except the
// release's own cache. An event without an owner becomes this account's (its key is rewritten); events of other
// accounts and malformed ones are skipped, and so is a key that cannot be read or rewritten. Stops with what it
// gathered as soon as `isCurrent` says the caller no longer wants it.
[[nodiscard]] QCoro::Task<QList<Json>> claimHistoricalLegalConsentEvents(
    QString accountId, LegalReleaseBinding release, std::function<bool()> isCurrent, PreferencesStore &preferences);

// One stored acceptance event is well-formed for `environment`: a known scope, no or a text owner, and a proof
// of this environment with a lower-case UUID event id, a plain release id and exactly the two documents.
[[nodiscard]] bool isValidLegalConsentEvent(const Json &event, const QString &environment);
