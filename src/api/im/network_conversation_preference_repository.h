#pragma once

#include "api/im/conversation_preference_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// GET "/me/conversation-preferences", 100 per page. Every page is checked strictly (size, order by id, a cursor
// that continues exactly where the page ends), so a caller paging to the end can neither loop nor skip.
class NetworkConversationPreferenceRepository final : public ConversationPreferenceRepository {
public:
    static constexpr int kPageLimit = 100;

    explicit NetworkConversationPreferenceRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<CursorPage<ConversationPreferenceSnapshot>> fetch(
        std::optional<QString> cursor, ConversationPreferenceType type) override;

    // The reply's data for a request sent with `cursor`; throws JsonFormatError with the page's Chinese texts.
    [[nodiscard]] static CursorPage<ConversationPreferenceSnapshot> decodePage(
        const Json &data, const std::optional<QString> &cursor, ConversationPreferenceType type);

private:
    std::shared_ptr<NetworkClient> m_client;
};
