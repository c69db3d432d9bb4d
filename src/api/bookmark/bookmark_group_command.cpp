/*
 * Writes a bookmark group command as JSON with every key present, so the service receives null,
 * not a gap, for what a command kind does not use.
 */
#include "api/bookmark/bookmark_group_command.h"

#include <algorithm>

namespace {

// Null means not given; an empty text is still sent as "".
Json bookmarkCommandText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json bookmarkCommandList(const QStringList &values)
{
    Json list = Json::array();
    for (const QString &value : values)
        list.push_back(value.toStdString());
    return list;
}

} // namespace

Json BookmarkGroupCommand::toJson() const
{
    Json json = Json::object();
    json["operation_id"] = operationId.toStdString();
    json["expected_revision"] = expectedRevision;
    json["kind"] = kind.toStdString();
    json["group_id"] = bookmarkCommandText(groupId);
    json["name"] = bookmarkCommandText(name);
    // An empty list is sent as [], which differs from null for no list.
    json["ordered_ids"] = orderedIds ? bookmarkCommandList(*orderedIds) : Json(nullptr);
    json["post_id"] = bookmarkCommandText(postId);
    json["target_group_id"] = bookmarkCommandText(targetGroupId);
    if (editableGroupIds) {
        // QSet has no fixed order; sorting makes equal commands produce equal JSON, so {"b", "a"}
        // becomes ["a", "b"].
        QStringList sorted(editableGroupIds->begin(), editableGroupIds->end());
        // QString's operator< compares UTF-16 code units.
        std::sort(sorted.begin(), sorted.end());
        json["editable_group_ids"] = bookmarkCommandList(sorted);
    } else {
        json["editable_group_ids"] = nullptr;
    }
    return json;
}
