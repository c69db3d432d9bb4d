#include "api/im/network_c2c_send_authorization_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_read.h"
#include "utils/text.h"

NetworkC2cSendAuthorizationRepository::NetworkC2cSendAuthorizationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<bool> NetworkC2cSendAuthorizationRepository::canSendTo(QString imUserId)
{
    const QString peer = Text::trim(imUserId);
    // QUrl turns "%2E" back into "." when the URL is built, so a dot segment cannot be sent as data: it would walk
    // up to another endpoint. No chat user has such an id.
    if (peer.isEmpty() || peer == QLatin1String(".") || peer == QLatin1String(".."))
        co_return false;
    auto request = m_client->get<bool>(QStringLiteral("/me/c2c_send_authorizations/") + Text::encodePathSegment(peer),
        &NetworkC2cSendAuthorizationRepository::decodeCanSend);
    co_return co_await std::move(request);
}

bool NetworkC2cSendAuthorizationRepository::decodeCanSend(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const Json *value = JsonRead::find(object, "can_send");
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return JsonRead::numberEquals(object, "can_send", 1);
    return JsonRead::textForm(*value) == QLatin1String("1");
}
