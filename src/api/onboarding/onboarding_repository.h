#pragma once

#include "api/mine/mine_profile.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;

// Submits the finished onboarding: PUT "/me/onboarding" with the nickname, the interests in the order chosen and
// the uploaded avatar; answers the profile the server stored.
class OnboardingRepository final {
public:
    explicit OnboardingRepository(std::shared_ptr<NetworkClient> client);

    // Empty avatar values are left out of the body. Failures are ApiException.
    [[nodiscard]] QCoro::Task<MineProfile> complete(
        QString nickname, QStringList interestIds, QString avatarAssetId, QString avatarUrl) const;

    [[nodiscard]] static Json completionBody(
        const QString &nickname, const QStringList &interestIds, const QString &avatarAssetId, const QString &avatarUrl);

private:
    std::shared_ptr<NetworkClient> m_client;
};
