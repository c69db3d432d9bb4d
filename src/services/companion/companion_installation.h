#pragma once

#include "utils/instant.h"

#include <QString>

#include <qcoro/qcorotask.h>

class Clock;
class PreferencesStore;

// The installation identity the invitation programme binds a referral to: a random id made on the first
// observation and the moment of that observation, kept in the preferences for the life of the installation.
struct CompanionInstallation final {
    QString installationId;
    Instant firstOpenAt;

    static inline const QString kIdKey = QStringLiteral("companion_installation_id");
    static inline const QString kFirstObservedKey = QStringLiteral("companion_first_observed_at");

    // The stored pair; a missing id or a time that does not parse makes a new UUID v4 id and takes the
    // current UTC time, both stored (the id first). A refused write fails the call; the start-up loader
    // ignores that. A stored empty id counts as present.
    [[nodiscard]] static QCoro::Task<CompanionInstallation> observe(PreferencesStore &preferences, Clock &clock);

    friend bool operator==(const CompanionInstallation &, const CompanionInstallation &) = default;
};
