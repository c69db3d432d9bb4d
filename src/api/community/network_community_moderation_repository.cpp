#include "api/community/network_community_moderation_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"

NetworkCommunityModerationRepository::NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

bool NetworkCommunityModerationRepository::capabilityFlag(const Json &data, const char *key)
{
    if (!data.is_object())
        return false;
    const auto found = data.find(key);
    return found != data.end() && found->is_boolean() && found->get<bool>();
}

QCoro::Task<bool> NetworkCommunityModerationRepository::enabled()
{
    const auto client = m_client;
    try {
        auto request = client->get<bool>(QString::fromLatin1(kCapabilitiesPath),
            [](const Json &data) { return capabilityFlag(data, "enabled"); });
        const bool value = co_await std::move(request);
        co_return value;
    } catch (...) {
        // Every failure reads as "not available".
        co_return false;
    }
}

std::optional<ModerationCase> NetworkCommunityModerationRepository::firstDisposition(const Json &data)
{
    if (!data.is_object())
        return std::nullopt;
    const auto items = data.find("items");
    if (items == data.end() || !items->is_array() || items->empty() || !items->front().is_object())
        return std::nullopt;
    return ModerationCase::fromJson(items->front());
}

QCoro::Task<std::optional<ModerationCase>> NetworkCommunityModerationRepository::disposition(
    QString targetType, qint64 targetId)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.queryParameters["target_type"] = targetType.toStdString();
    args.queryParameters["target_id"] = targetId;
    try {
        auto request = client->get<std::optional<ModerationCase>>(
            QString::fromLatin1(kDispositionsPath), &firstDisposition, std::move(args));
        std::optional<ModerationCase> found = co_await std::move(request);
        co_return found;
    } catch (...) {
        // No case is what the caller shows on any failure.
        co_return std::nullopt;
    }
}

QCoro::Task<ModerationCase> NetworkCommunityModerationRepository::dispositionById(qint64 caseId)
{
    const auto client = m_client;
    auto request = client->get<ModerationCase>(QString::fromLatin1(kDispositionsPath) + QLatin1Char('/')
            + QString::number(caseId),
        [](const Json &data) { return ModerationCase::fromJson(ApiDecoders::object(data)); });
    co_return co_await std::move(request);
}
