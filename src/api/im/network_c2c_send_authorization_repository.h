#pragma once

#include "api/im/c2c_send_authorization_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// GET "/me/c2c_send_authorizations/<chat user id>". The id comes from chats and share targets, so it travels as one
// percent-encoded path segment: no "/", "?", "#", "%" or dot segment in it can point the request elsewhere.
class NetworkC2cSendAuthorizationRepository final : public C2cSendAuthorizationRepository {
public:
    explicit NetworkC2cSendAuthorizationRepository(std::shared_ptr<NetworkClient> client);

    // A blank id, and an id that is only a dot segment ("." or ".."), give false without a request.
    [[nodiscard]] QCoro::Task<bool> canSendTo(QString imUserId) override;

    // The reply's data: an object (else the shared object decoder's format error); true only for "can_send" true,
    // 1 or a value whose text is "1".
    [[nodiscard]] static bool decodeCanSend(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
