/*
 * Walks a group's active members role by role on top of a member query that takes a single role
 * and its server cursor. The loop gathers a page of the current role and goes on to the next role
 * as long as the server reports no more; the first page with more ends the call. The place reached
 * is packed into a JSON text that the next call parses. A caller must repeat the same role filter
 * with it, since the index in it counts within the role list built from that filter.
 */
#include "api/chat/ordered_group_members.h"

#include "api/chat/chat_group_repository.h"
#include "models/chat/chat_group_member.h"
#include "models/common/cursor_page.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QStringList>

#include <stdexcept>

namespace {

// A place in the walk: the index in this call's role list and the server's cursor within that
// role, unset for the role's first page.
struct OrderedMemberCursor final {
    qsizetype roleIndex = 0;
    std::optional<QString> serverCursor;
};

// Reads back the text written at the end of a page: [1,"abc"] gives index 1 and server cursor abc,
// and [1,null] the first page of the role at index 1.
OrderedMemberCursor orderedMemberParseCursor(const QString &text, qsizetype roleCount)
{
    Json parsed;
    try {
        parsed = Json::parse(text.toStdString());
    } catch (const Json::exception &) {
        throw JsonFormatError("Invalid role cursor text");
    }
    if (!parsed.is_array() || parsed.size() != 2 || !parsed[0].is_number_integer()
        || !(parsed[1].is_null() || parsed[1].is_string()))
        throw JsonFormatError("Invalid role cursor text");
    const qint64 index = parsed[0].get<qint64>();
    // The bound depends on the filter: index 2 is valid for the three default roles but fails when
    // a single role is asked for, as that list has one entry.
    if (index < 0 || index >= roleCount)
        throw std::logic_error("Invalid role cursor");
    OrderedMemberCursor cursor;
    cursor.roleIndex = static_cast<qsizetype>(index);
    if (parsed[1].is_string())
        cursor.serverCursor = QString::fromStdString(parsed[1].get<std::string>());
    return cursor;
}

// An empty function counts as an ended read, so a caller without such a limit must still pass one
// that returns true.
void orderedMemberRequireCurrent(const std::function<bool()> &isCurrent)
{
    if (!isCurrent || !isCurrent())
        throw std::logic_error("Member read scope ended");
}

} // namespace

QCoro::Task<CursorPage<ChatGroupMember>> fetchOrderedGroupMembers(std::shared_ptr<ChatGroupRepository> repository,
    qint64 chatGroupId, std::function<bool()> isCurrent, OrderedGroupMemberQuery query)
{
    const QStringList roles = query.role ? QStringList { *query.role }
                                         : QStringList { QStringLiteral("owner"), QStringLiteral("admin"),
                                               QStringLiteral("member") };
    OrderedMemberCursor cursor;
    if (query.cursor)
        cursor = orderedMemberParseCursor(*query.cursor, roles.size());
    CursorPage<ChatGroupMember> result;
    while (cursor.roleIndex < roles.size()) {
        const QString &role = roles.at(cursor.roleIndex);
        orderedMemberRequireCurrent(isCurrent);
        ChatGroupMemberQuery memberQuery;
        memberQuery.role = role;
        memberQuery.keyword = query.keyword;
        memberQuery.cursor = cursor.serverCursor;
        auto fetching = repository->fetchMembers(chatGroupId, QStringLiteral("active"), memberQuery);
        const CursorPage<ChatGroupMember> page = co_await std::move(fetching);
        // The read may have ended while the task was suspended; testing again keeps a late page
        // from reaching the caller.
        orderedMemberRequireCurrent(isCurrent);
        for (const ChatGroupMember &member : page.items) {
            // A row of another role is dropped, so it cannot break the role order or show up a
            // second time when its own role is read.
            if (member.role == role)
                result.items.append(member);
        }
        if (page.hasMore) {
            if (!page.nextCursor || page.nextCursor->isEmpty() || page.nextCursor == cursor.serverCursor)
                throw std::logic_error("Invalid member cursor");
            result.hasMore = true;
            // With server cursor abc among the admins, index 1 of the default roles, the text is
            // [1,"abc"].
            result.nextCursor = QString::fromStdString(
                Json::array({ static_cast<qint64>(cursor.roleIndex), JsonRead::toStd(*page.nextCursor) }).dump());
            co_return result;
        }
        ++cursor.roleIndex;
        // A server cursor belongs to the role it came from, so the next role has to start without
        // one.
        cursor.serverCursor.reset();
    }
    co_return result;
}
