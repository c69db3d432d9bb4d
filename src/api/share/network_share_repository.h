#pragma once

#include "api/share/share_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

class NetworkShareRepository final : public ShareRepository {
public:
    explicit NetworkShareRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<ShareLink> createLink(ShareTarget target) override;
    [[nodiscard]] QCoro::Task<void> recordEvent(qint64 shareId, QString eventType, QString shareMode) override;
    [[nodiscard]] QCoro::Task<ShareTarget> resolveTarget(QString shareToken) override;

    // The public share endpoint on the API's origin: the base with its path replaced by "/api/public/v1/shares/"
    // and the token as one percent-encoded segment (the "/api/v1" prefix is not used), no query, no fragment.
    [[nodiscard]] static QString publicShareUrl(const QString &apiBaseUrl, const QString &shareToken);
    // The link of an object answer; a format error when its "share_url" is blank after trimming.
    [[nodiscard]] static ShareLink decodeCreatedLink(const Json &data);
    // An object whose "status" is "available" and whose "app_target" is an object; else a format error.
    [[nodiscard]] static ShareTarget decodeResolution(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
