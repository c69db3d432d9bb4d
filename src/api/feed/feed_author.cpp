/*
 * Decodes an author leniently, so that a bad field does not fail the post or comment around it.
 */
#include "api/feed/feed_author.h"

#include "utils/json_read.h"
#include "utils/text.h"

FeedAuthor FeedAuthor::fromJson(const Json &json)
{
    const Json &object = JsonRead::lenientObject(json);
    FeedAuthor author;
    author.id = JsonRead::lenientParsedInt(object, "id");
    if (const Json *name = JsonRead::firstPresent(object, { "display_name", "nickname" }))
        author.displayName = JsonRead::textForm(*name);
    else
        author.displayName = QStringLiteral("已注销用户");
    // Trimmed, so an address made only of blanks becomes empty.
    author.avatarUrl = Text::trim(JsonRead::lenientString(object, "avatar_url"));
    author.isDeletedUser = JsonRead::lenientTrueOrOneText(object, "is_deleted_user");
    return author;
}
