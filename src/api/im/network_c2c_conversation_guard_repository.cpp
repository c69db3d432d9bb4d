/*
 * Fetches pages of conversation guard events and turns each reply into a checked page. fetch()
 * hands decodePage() to the client as the decoder, so a malformed reply fails the awaited request
 * and no partial page gets out.
 */
#include "api/im/network_c2c_conversation_guard_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "models/im/c2c_conversation_guard.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

#include <algorithm>

NetworkC2cConversationGuardRepository::NetworkC2cConversationGuardRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<C2cConversationGuardPage> NetworkC2cConversationGuardRepository::fetch(qint64 afterId, int limit)
{
    NetworkRequestArgs args;
    // A negative position is raised to 0, so -5 asks from the start; the limit is sent unchanged.
    args.queryParameters = Json { { "after_id", std::max<qint64>(afterId, 0) }, { "limit", limit } };
    auto request = m_client->get<C2cConversationGuardPage>(
        QStringLiteral("/me/c2c-conversation-guards"), &NetworkC2cConversationGuardRepository::decodePage,
        std::move(args));
    co_return co_await std::move(request);
}

C2cConversationGuardPage NetworkC2cConversationGuardRepository::decodePage(const Json &data)
{
    const Json &page = ApiDecoders::object(data);
    const Json *items = JsonRead::find(page, "items");
    const Json *hasMore = JsonRead::find(page, "has_more");
    // Both fields are mandatory, and has_more must be a real boolean: 1 or "true" fails the page.
    // An empty items array is accepted.
    if (!items || !items->is_array() || !hasMore || !hasMore->is_boolean())
        throw JsonFormatError("Invalid C2C guard page");

    C2cConversationGuardPage result;
    for (const Json &item : *items) {
        if (!item.is_object())
            throw JsonTypeError("C2C guard event is not an object");
        C2cConversationGuard guard = C2cConversationGuard::fromJson(item);
        // A single bad event discards the events already decoded, since the throw abandons the
        // local result.
        if (!guard.isUsable() || !guard.notBefore)
            throw JsonFormatError("Invalid C2C guard event");
        result.items.append(std::move(guard));
    }
    // The next position is optional: the text "120" becomes 120, and without the field nextAfterId
    // keeps its initial value.
    if (const std::optional<QString> next = JsonRead::optionalText(page, "next_after_id"))
        result.nextAfterId = Text::parseDecimalInt(*next);
    result.hasMore = hasMore->get<bool>();
    return result;
}
