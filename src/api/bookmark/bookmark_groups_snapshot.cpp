/*
 * Decodes the account's bookmark groups and refuses an answer whose parts contradict each other.
 * Each field is first read and type-checked alone, then one pass compares the fields: limits
 * against membership, ids against the editable set, flags against the group count. Code that
 * receives a decoded snapshot can therefore rely on unique ids and agreeing flags without testing
 * them again. The lookups at the end are plain walks over the group list.
 */
#include "api/bookmark/bookmark_groups_snapshot.h"

#include "api/bookmark/bookmark_decoding.h"
#include "utils/json_read.h"
#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <QStringList>

#include <string>

namespace {

// The cap on groups in an answer holds with or without membership: a free account may list more
// than its limit of 3, but not more than 20.
constexpr int kBookmarkSnapshotMaxGroups = 20;
constexpr int kBookmarkMemberGroupLimit = 20;
constexpr int kBookmarkFreeGroupLimit = 3;

// Absent or null is none; anything else must be the integer decoder's value.
std::optional<qint64> bookmarkOptionalInteger(const Json &object, std::string_view key)
{
    const Json &value = JsonRead::fieldOrNull(object, key);
    if (value.is_null())
        return std::nullopt;
    return ApiDecoders::integer(value);
}

[[noreturn]] void failIncompleteBookmarkSnapshot()
{
    throw JsonFormatError("收藏分组响应不完整，请重新读取");
}

// The order of the checks matters: the last one compares only sizes and relies on the earlier
// proof that ids are unique and that each editable id belongs to a group.
void checkBookmarkSnapshotConsistency(const BookmarkGroupsSnapshot &snapshot, const Json &json)
{
    if (snapshot.revision < 0)
        failIncompleteBookmarkSnapshot();
    if (snapshot.groupLimit != (snapshot.memberActive ? kBookmarkMemberGroupLimit : kBookmarkFreeGroupLimit))
        failIncompleteBookmarkSnapshot();
    QSet<QString> ids;
    for (const BookmarkGroup &group : snapshot.groups)
        ids.insert(group.id);
    // The set drops duplicates, so ids a, a, b give 2 against 3 groups and fail.
    if (ids.size() != snapshot.groups.size() || snapshot.groups.size() > kBookmarkSnapshotMaxGroups)
        failIncompleteBookmarkSnapshot();
    // These two ids name system groups; a custom group using one could not be told apart from
    // them.
    if (ids.contains(QString::fromLatin1(BookmarkGroupsSnapshot::kAllGroupId))
        || ids.contains(QString::fromLatin1(BookmarkGroupsSnapshot::kUngroupedGroupId)))
        failIncompleteBookmarkSnapshot();
    for (const QString &id : snapshot.editableGroupIds) {
        if (!ids.contains(id))
            failIncompleteBookmarkSnapshot();
    }
    // The total is not kept in the snapshot, which is why the raw JSON is passed in as well.
    if (ApiDecoders::integer(JsonRead::fieldOrNull(json, "total_count")) != snapshot.groups.size())
        failIncompleteBookmarkSnapshot();
    // Editability arrives twice, as a flag on the group and as an id in the set, and both must
    // agree.
    for (const BookmarkGroup &group : snapshot.groups) {
        if (group.editable != snapshot.editableGroupIds.contains(group.id))
            failIncompleteBookmarkSnapshot();
    }
    // Without membership, 5 groups require a selection and 3 do not; a member never needs one.
    const bool needsSelection = !snapshot.memberActive && snapshot.groups.size() > kBookmarkFreeGroupLimit;
    if (snapshot.needsEditableSelection != needsSelection)
        failIncompleteBookmarkSnapshot();
    if (snapshot.canReorder != !snapshot.needsEditableSelection)
        failIncompleteBookmarkSnapshot();
    // While a selection is needed, 0 to 3 groups may be editable; otherwise all must be. Equal
    // sizes are enough to prove "all", since the editable ids are a subset of the group ids.
    if (snapshot.needsEditableSelection ? snapshot.editableGroupIds.size() > kBookmarkFreeGroupLimit
                                        : snapshot.editableGroupIds.size() != snapshot.groups.size())
        failIncompleteBookmarkSnapshot();
}

} // namespace

BookmarkGroup BookmarkGroup::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkGroup group;
    group.id = JsonRead::requireNonEmptyString(object, "id", BookmarkDecoding::kMissingIdOrName);
    group.name = JsonRead::requireNonEmptyString(object, "name", BookmarkDecoding::kMissingIdOrName);
    group.editable = JsonRead::requireBool(object, "editable", BookmarkDecoding::kNotBoolean);
    group.count = bookmarkOptionalInteger(object, "count");
    return group;
}

BookmarkGroupsSnapshot BookmarkGroupsSnapshot::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkGroupsSnapshot snapshot;
    snapshot.groups = ApiDecoders::list<BookmarkGroup>(JsonRead::fieldOrNull(object, "groups"), &BookmarkGroup::fromJson);

    const Json &editable = JsonRead::fieldOrNull(object, "editable_group_ids");
    if (!editable.is_array())
        throw JsonFormatError("列表缺失");
    for (const Json &id : editable) {
        // The type is tested first because get_ref throws the JSON library's own exception on a
        // value that is not a string.
        if (!id.is_string() || id.get_ref<const std::string &>().empty())
            throw JsonFormatError(BookmarkDecoding::kMissingIdOrName);
        // Repeated ids collapse in the set and are not an error in themselves.
        snapshot.editableGroupIds.insert(QString::fromStdString(id.get<std::string>()));
    }

    snapshot.revision = ApiDecoders::integer(JsonRead::fieldOrNull(object, "revision"));
    snapshot.memberActive = JsonRead::requireBool(object, "member_active", BookmarkDecoding::kNotBoolean);
    snapshot.groupLimit = ApiDecoders::integer(JsonRead::fieldOrNull(object, "group_limit"));
    snapshot.needsEditableSelection = JsonRead::requireBool(object, "needs_editable_selection", BookmarkDecoding::kNotBoolean);
    snapshot.canReorder = JsonRead::requireBool(object, "can_reorder", BookmarkDecoding::kNotBoolean);
    (void)JsonRead::typedOptionalString(object, "management_notice");
    // The management notice just before is read and its value dropped, so it affects the result
    // only if reading it fails.
    snapshot.ungroupedCount = bookmarkOptionalInteger(object, "ungrouped_count");
    // Has to come last, as the rules compare fields with one another.
    checkBookmarkSnapshotConsistency(snapshot, object);
    return snapshot;
}

// The pointer refers into this snapshot's list, so it is valid only while the snapshot lives and
// its groups are unchanged. An id without a match, the system ids of a decoded snapshot included,
// gives nullptr.
const BookmarkGroup *BookmarkGroupsSnapshot::group(const QString &id) const
{
    for (const BookmarkGroup &candidate : groups) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

// Keeps the order of the group list, unlike the editable ids, which sit in an unordered set.
QStringList BookmarkGroupsSnapshot::groupIds() const
{
    QStringList ids;
    ids.reserve(groups.size());
    for (const BookmarkGroup &group : groups)
        ids.append(group.id);
    return ids;
}
