#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

template<typename T> struct CursorPage;
class ChatGroupRepository;
struct ChatGroupMember;

// The optional arguments of fetchOrderedGroupMembers.
struct OrderedGroupMemberQuery final {
    std::optional<QString> cursor; // opaque: the nextCursor of the previous call
    std::optional<QString> keyword;
    std::optional<QString> role; // one role alone; none gives owners, then admins, then members
};

// A group's active members ordered by role, paged over the group's member list: one call returns one server page
// of the current role and, when that role is done, the first pages of the following roles up to the first one with
// more pages, so pages vary in size. isCurrent tells whether the read is still wanted; it is tested around every
// request and a false answer fails with std::logic_error ("Member read scope ended"). A cursor that is not ours
// fails with JsonFormatError or std::logic_error ("Invalid role cursor"); a server page that says there is more
// without a new cursor fails with std::logic_error ("Invalid member cursor") rather than loop.
[[nodiscard]] QCoro::Task<CursorPage<ChatGroupMember>> fetchOrderedGroupMembers(
    std::shared_ptr<ChatGroupRepository> repository, qint64 chatGroupId, std::function<bool()> isCurrent,
    OrderedGroupMemberQuery query = {});
