/*
 * Fetches conversation preferences page by page and refuses a page that would break the paging.
 * The cursor is checked before sending, then travels into the decoder, which needs it to verify
 * that the reply continues after it. Ids stay decimal texts throughout and are compared without
 * conversion, so their size cannot overflow an integer.
 */
#include "api/im/network_conversation_preference_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/im/conversation_preference_snapshot.h"
#include "models/common/cursor_page.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

// Both are positive decimal texts without leading zeros, so the longer one is the larger.
bool preferenceIdGreater(const QString &a, const QString &b)
{
    // "100" beats "99" by length, and "120" beats "115" by text order. Equal ids give false, which
    // is how the caller catches duplicates.
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

} // namespace

NetworkConversationPreferenceRepository::NetworkConversationPreferenceRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CursorPage<ConversationPreferenceSnapshot>> NetworkConversationPreferenceRepository::fetch(
    std::optional<QString> cursor, ConversationPreferenceType type)
{
    if (cursor && !isConversationPreferencePositiveId(*cursor))
        throw ClientError::invalidArgument(QStringLiteral("cursor"), QStringLiteral("必须为正整数"));

    NetworkRequestArgs args;
    args.queryParameters = Json { { "conversation_type", JsonRead::toStd(conversationPreferenceWireText(type)) } };
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    args.queryParameters["limit"] = kPageLimit;
    auto request = m_client->get<CursorPage<ConversationPreferenceSnapshot>>(
        QStringLiteral("/me/conversation-preferences"),
        [cursor, type](const Json &data) { return decodePage(data, cursor, type); }, std::move(args));
    co_return co_await std::move(request);
}

CursorPage<ConversationPreferenceSnapshot> NetworkConversationPreferenceRepository::decodePage(
    const Json &data, const std::optional<QString> &cursor, ConversationPreferenceType type)
{
    const Json &page = ApiDecoders::object(data);
    const Json *items = JsonRead::find(page, "items");
    const Json *hasMore = JsonRead::find(page, "has_more");
    const Json *next = JsonRead::find(page, "next_cursor");
    // A null next_cursor counts as absent, which is how a last page may spell it.
    const bool nextPresent = next && !next->is_null();
    // The size limit matches the limit sent with the request: 100 items pass, 101 fail the page.
    if (!items || !items->is_array() || items->size() > std::size_t(kPageLimit) || !hasMore || !hasMore->is_boolean()
        || (nextPresent && !isConversationPreferencePositiveId(*next)))
        throw JsonFormatError("会话偏好分页格式错误");

    CursorPage<ConversationPreferenceSnapshot> result;
    // Without a cursor the order check starts from "0", which is below every positive id. With
    // cursor "40", the ids 41 and 45 pass, while a first id of 40 fails as a repeat.
    QString previous = cursor.value_or(QStringLiteral("0"));
    for (const Json &item : *items) {
        ConversationPreferenceSnapshot snapshot = ConversationPreferenceSnapshot::fromJson(item, type);
        if (!preferenceIdGreater(snapshot.id, previous))
            throw JsonFormatError("会话偏好分页未按游标递增");
        // Must come before the append, which moves the snapshot and its id away.
        previous = snapshot.id;
        result.items.append(std::move(snapshot));
    }

    result.hasMore = hasMore->get<bool>();
    if (nextPresent)
        result.nextCursor = JsonRead::fromStd(next->get_ref<const std::string &>());
    // With more to come, the cursor must equal the last id: after 41 and 45 only "45" is accepted,
    // since "50" would skip 46 to 50. An empty page or a missing cursor fails too, as the caller
    // could not advance. A last page must carry no cursor.
    const bool complete = result.hasMore ? !result.items.isEmpty() && result.nextCursor == result.items.last().id
                                         : !result.nextCursor.has_value();
    if (!complete)
        throw JsonFormatError("会话偏好分页游标不完整");
    return result;
}
