#pragma once

#include "api/mine/mine_profile.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

// The signed-in user's own display profile and device session on the server. Failures are the network
// client's ApiException.
class MineRepository {
public:
    virtual ~MineRepository() = default;

    // GET "/me" (page-cache section "mine"): the version 2 profile envelope.
    [[nodiscard]] virtual QCoro::Task<MineProfile> fetchDisplayProfile() = 0;
    // DELETE "/me/sessions/current", no body; the reply's data is ignored.
    [[nodiscard]] virtual QCoro::Task<void> logout() = 0;
    // POST "/me/creator-applications" with the intro trimmed, under the "Idempotency-Key". Fails with an
    // unknown-kind ApiException unless a repository offers it (test doubles that only read the profile).
    [[nodiscard]] virtual QCoro::Task<MineCreatorApplication> createCreatorApplication(
        QString idempotencyKey, QStringList interestIds, QString intro, QStringList portfolioAssetIds);
};
