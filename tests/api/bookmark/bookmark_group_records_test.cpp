/*
 * Checks the JSON records for bookmark groups in both directions: decoding of snapshots,
 * operations, relations and unavailable items, and encoding of commands. The snapshot cases start
 * from a valid fixture and bend it, so that the failure text shows which rule refused it. A small
 * wrapper turns decoder exceptions into comparable text. Commands are compared as dumped text,
 * because key order and explicit nulls are part of what is being pinned.
 */
#include "api/bookmark/bookmark_group_command.h"
#include "api/bookmark/bookmark_group_operation.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "api/bookmark/bookmark_relation.h"
#include "api/bookmark/unavailable_bookmark.h"
#include "api/bookmark/bookmark_snapshot_json.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using testsupport::bookmarkSnapshotJson;

// The decoder's failure text, "type" for a type error, or none when it decoded.
template<class F> std::optional<std::string> decodeFailure(F decode)
{
    // Only the two JSON error types are translated; another exception escapes and fails the test.
    // Type errors shrink to a fixed word, so no row depends on their wording.
    try {
        decode();
        return std::nullopt;
    } catch (const JsonFormatError &error) {
        // Copied into a string because the text behind what() may not outlive the exception, which
        // ends with this handler.
        return std::string(error.what());
    } catch (const JsonTypeError &) {
        return std::string("type");
    }
}

// An empty failure means that the JSON must decode.
struct SnapshotCase {
    const char *label;
    Json json;
    std::optional<std::string> failure;
};

TEST(BookmarkGroupRecordsTest, SnapshotsAreDecodedStrictlyWithTheirConsistencyRules)
{
    // One message covers the rules that relate fields to each other, whereas a field of the wrong
    // shape has a message of its own.
    const std::string incomplete = "收藏分组响应不完整，请重新读取";
    // Takes the JSON by value, so each row changes its own copy. Passing nullptr leaves the key
    // present with a null value, which differs from erasing it.
    auto with = [](Json json, const char *key, Json value) {
        json[key] = std::move(value);
        return json;
    };
    Json wrongEditableFlag = bookmarkSnapshotJson(2);
    wrongEditableFlag["groups"][1]["editable"] = false;
    // Both groups get the id g1, and the editable list is cut to match. Flags and list then still
    // agree, which leaves the repeated id as the fault under test.
    Json duplicateIds = bookmarkSnapshotJson(2);
    duplicateIds["groups"][1]["id"] = "g1";
    duplicateIds["editable_group_ids"] = Json::array({ "g1" });
    // The id is changed in the group and in the editable list alike, so that the reserved id is
    // refused for itself and not for a mismatch between the two.
    Json systemId = bookmarkSnapshotJson(1);
    systemId["groups"][0]["id"] = "all";
    systemId["editable_group_ids"] = Json::array({ "all" });
    // The fourth group is marked editable in both places. The data agrees with itself, and only
    // the limit of 3 while choosing is exceeded.
    Json freeTooManyEditable = bookmarkSnapshotJson(4, false);
    freeTooManyEditable["editable_group_ids"].push_back("g4");
    freeTooManyEditable["groups"][3]["editable"] = true;
    Json member21 = bookmarkSnapshotJson(21);
    Json emptyName = bookmarkSnapshotJson(1);
    emptyName["groups"][0]["name"] = "";
    // Erased rather than set to null, to cover a key that is absent altogether.
    Json noTotal = bookmarkSnapshotJson(1);
    noTotal.erase("total_count");

    // Strictness varies by type: a revision given as the text "7" is read as a number, but "x" is
    // refused, and 1 does not pass for a boolean. A null list gets the message of its own field,
    // so those checks are reported ahead of the consistency rules.
    const std::vector<SnapshotCase> cases = {
        { "member with 20 groups", bookmarkSnapshotJson(20), std::nullopt },
        { "free account choosing", bookmarkSnapshotJson(4, false), std::nullopt },
        { "free account without the choice flag", with(bookmarkSnapshotJson(4, false), "needs_editable_selection", false),
            incomplete },
        { "can_reorder must oppose the choice", with(bookmarkSnapshotJson(2), "can_reorder", false), incomplete },
        { "member limit must be 20", with(bookmarkSnapshotJson(2), "group_limit", 3), incomplete },
        { "21 groups", member21, incomplete },
        { "total_count differs", with(bookmarkSnapshotJson(2), "total_count", 3), incomplete },
        { "total_count missing", noTotal, "响应 data 必须是整数" },
        { "editable flag differs", wrongEditableFlag, incomplete },
        { "duplicate ids", duplicateIds, incomplete },
        { "system id", systemId, incomplete },
        { "more than 3 editable while choosing", freeTooManyEditable, incomplete },
        { "negative revision", with(bookmarkSnapshotJson(1), "revision", -1), incomplete },
        { "revision as text", with(bookmarkSnapshotJson(1), "revision", "7"), std::nullopt },
        { "revision not a number", with(bookmarkSnapshotJson(1), "revision", "x"), "响应 data 必须是整数" },
        { "member_active as 1", with(bookmarkSnapshotJson(1), "member_active", 1), "响应 data 必须是布尔值" },
        { "groups missing", with(bookmarkSnapshotJson(1), "groups", nullptr), "响应 data 必须是 JSON 数组" },
        { "editable ids missing", with(bookmarkSnapshotJson(1), "editable_group_ids", nullptr), "列表缺失" },
        { "editable id empty", with(bookmarkSnapshotJson(1), "editable_group_ids", Json::array({ "" })),
            "必需标识或名称缺失" },
        { "group name empty", emptyName, "必需标识或名称缺失" },
        { "management_notice of another type", with(bookmarkSnapshotJson(1), "management_notice", 5), "type" },
        { "not an object", Json::array(), "响应 data 必须是 JSON 对象" },
    };
    for (const SnapshotCase &row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(decodeFailure([&row] { (void)BookmarkGroupsSnapshot::fromJson(row.json); }), row.failure);
    }
    // A fraction is cut off, not rounded: 7.9 gives 7, not 8.
    EXPECT_EQ(BookmarkGroupsSnapshot::fromJson(with(bookmarkSnapshotJson(1), "revision", 7.9)).revision, 7);
    const BookmarkGroupsSnapshot snapshot = BookmarkGroupsSnapshot::fromJson(bookmarkSnapshotJson(4, false));
    EXPECT_TRUE(snapshot.needsEditableSelection);
    EXPECT_EQ(snapshot.ungroupedCount, 4);
    // The group beyond the three editable ones is still in the snapshot and can be found by id; it
    // is merely not editable.
    EXPECT_EQ(snapshot.group(QStringLiteral("g4"))->editable, false);
    EXPECT_EQ(snapshot.groupIds(), QStringList({ "g1", "g2", "g3", "g4" }));
}

TEST(BookmarkGroupRecordsTest, OperationsRelationsAndUnavailableItems)
{
    // Kind and result are left out on purpose: an operation just accepted decodes without them,
    // and its state is folded into processing.
    const BookmarkGroupOperation accepted
        = BookmarkGroupOperation::fromJson({ { "operation_id", "op" }, { "state", "accepted" } });
    EXPECT_EQ(accepted.state, BookmarkOperationState::processing);
    EXPECT_EQ(accepted.kind, QString());
    EXPECT_FALSE(accepted.result);
    EXPECT_EQ(decodeFailure([] { (void)BookmarkGroupOperation::fromJson({ { "operation_id", "op" }, { "state", "done" } }); }),
        "未知的操作状态");
    // A state of the wrong JSON type gets the same message as an unknown word, not a type error.
    EXPECT_EQ(decodeFailure([] { (void)BookmarkGroupOperation::fromJson({ { "operation_id", "op" }, { "state", 2 } }); }),
        "未知的操作状态");
    // The nested result goes through the snapshot rules too, so a total of 9 for two groups fails
    // the whole operation even though its state is succeeded.
    Json inconsistent = bookmarkSnapshotJson(2);
    inconsistent["total_count"] = 9;
    EXPECT_EQ(decodeFailure([&inconsistent] {
        (void)BookmarkGroupOperation::fromJson(
            { { "operation_id", "op" }, { "kind", "create_group" }, { "state", "succeeded" }, { "result", inconsistent } });
    }),
        "收藏分组响应不完整，请重新读取");

    // A null group id decodes to no group while the post still counts as bookmarked. The expected
    // value needs its outer parentheses, since the macro would otherwise split it at the commas
    // inside the braces.
    EXPECT_EQ(BookmarkRelation::fromJson({ { "post_id", "9" }, { "bookmarked", true }, { "group_id", nullptr } }),
        (BookmarkRelation { QStringLiteral("9"), true, std::nullopt }));
    EXPECT_EQ(decodeFailure([] { (void)BookmarkRelation::fromJson({ { "post_id", "9" }, { "bookmarked", "true" } }); }),
        "响应 data 必须是布尔值");

    EXPECT_EQ(UnavailableBookmark::fromJson({ { "unavailable", true }, { "post_id", "9" }, { "group_id", "g1" } }),
        (UnavailableBookmark { QStringLiteral("9"), QStringLiteral("g1") }));
    // The flag must be present and true; false and a missing key are refused alike, which keeps an
    // ordinary item from being decoded as an unavailable one.
    EXPECT_EQ(decodeFailure([] { (void)UnavailableBookmark::fromJson({ { "unavailable", false }, { "post_id", "9" } }); }),
        "失效收藏标识缺失");
    EXPECT_EQ(decodeFailure([] { (void)UnavailableBookmark::fromJson({ { "post_id", "9" } }); }), "失效收藏标识缺失");
}

TEST(BookmarkGroupRecordsTest, CommandJsonHasAllNineKeysInOrder)
{
    BookmarkGroupCommand move;
    move.operationId = QStringLiteral("op-1");
    move.expectedRevision = 4;
    move.kind = QStringLiteral("move_bookmark");
    move.postId = QStringLiteral("p1");
    // Fields that were not set are written as null instead of being dropped, so the nine keys are
    // there whatever the kind. The keys are not in alphabetical order, so this text also fails if
    // the JSON object sorts them.
    EXPECT_EQ(move.toJson().dump(),
        R"({"operation_id":"op-1","expected_revision":4,"kind":"move_bookmark","group_id":null,"name":null,)"
        R"("ordered_ids":null,"post_id":"p1","target_group_id":null,"editable_group_ids":null})");

    BookmarkGroupCommand select;
    select.operationId = QStringLiteral("op-2");
    select.kind = QStringLiteral("set_editable_groups");
    // A QSet has no dependable iteration order, so the ids have to be sorted on output for the
    // text to be stable. The sort is by characters, not by number: g10 comes before g2.
    select.editableGroupIds = QSet<QString> { QStringLiteral("g2"), QStringLiteral("g10"), QStringLiteral("g1") };
    EXPECT_EQ(select.toJson()["editable_group_ids"].dump(), R"(["g1","g10","g2"])");

    BookmarkGroupCommand reorder;
    reorder.kind = QStringLiteral("reorder_groups");
    // Here the sequence is the payload, so it is written as given. Sorting it like the set above
    // would yield g1, g2, g3 and lose the requested order.
    reorder.orderedIds = QStringList { QStringLiteral("g3"), QStringLiteral("g1"), QStringLiteral("g2") };
    EXPECT_EQ(reorder.toJson()["ordered_ids"].dump(), R"(["g3","g1","g2"])");
}

} // namespace
