#pragma once

#include "api/im/c2c_conversation_guard_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// GET "/me/c2c-conversation-guards". Pages are checked strictly: a page the message center could act on wrongly
// (an unusable event, a cut-off without a fixed instant) fails as a whole.
class NetworkC2cConversationGuardRepository final : public C2cConversationGuardRepository {
public:
    explicit NetworkC2cConversationGuardRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<C2cConversationGuardPage> fetch(qint64 afterId, int limit) override;

    // The reply's data. Throws JsonFormatError ("Invalid C2C guard page", "Invalid C2C guard event") or, for an item
    // that is not an object, JsonTypeError.
    [[nodiscard]] static C2cConversationGuardPage decodePage(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
