#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

struct CreatorInterestChange;
struct CreatorSettings;

// The signed-in creator's settings and the requests to change the main interests. Writes carry "If-Match" with
// the version the caller saw in double quotes; a stale one is the server's business error, neither retried nor
// re-read here. Failures are the network client's ApiException.
class CreatorSettingsRepository {
public:
    virtual ~CreatorSettingsRepository() = default;

    // GET "/me/creator-settings".
    [[nodiscard]] virtual QCoro::Task<CreatorSettings> fetchSettings() = 0;
    // PUT "/me/creator-settings" with the editable values only (never the default visibility nor the
    // certification and interest fields).
    [[nodiscard]] virtual QCoro::Task<CreatorSettings> updateSettings(CreatorSettings settings) = 0;
    // POST "/me/creator-interest-change-requests" over the interest version the choice was made from.
    [[nodiscard]] virtual QCoro::Task<CreatorInterestChange> submitInterestChange(QStringList baseInterestIds,
        qint64 expectedInterestVersion, QString idempotencyKey, QStringList interestIds)
        = 0;
};
