/*
 * Turns the blocked-users reply into one page: the data must decode as an object, then each entry
 * is read leniently and the cursor fields are set beside the list.
 */
#include "api/mine/mine_blocked_users_page.h"

#include "api/client/api_decoders.h"
#include "utils/json_read.h"

MineBlockedUsersPage MineBlockedUsersPage::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    MineBlockedUsersPage page;
    for (const Json &element : JsonRead::lenientObjectList(object, "items")) {
        MineBlockedUser user;
        user.blockedUserId = JsonRead::lenientString(element, "blocked_user_id");
        // Dropping entries means a page can hold fewer items than the server sent, even none,
        // while hasMore is true, so paging must not go by the item count.
        if (user.blockedUserId.isEmpty())
            continue;
        user.nickname = JsonRead::lenientString(element, "nickname", QStringLiteral("CoBo 用户"));
        user.avatarUrl = JsonRead::optionalText(element, "avatar_url");
        page.items.append(std::move(user));
    }
    page.nextCursor = JsonRead::optionalText(object, "next_cursor");
    page.hasMore = JsonRead::trueOrTrueText(object, "has_more");
    return page;
}
