/*
 * Decodes the service's answer about one group command into a record. The state word is mapped to
 * the enum by an exact, case-sensitive match, and an attached snapshot goes through the snapshot
 * decoder with its own consistency checks. An exception from any step leaves the caller without a
 * partly filled record.
 */
#include "api/bookmark/bookmark_group_operation.h"

#include "api/bookmark/bookmark_decoding.h"
#include "utils/json_read.h"
#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"

#include <string>

namespace {

BookmarkOperationState bookmarkOperationStateOf(const Json &value)
{
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (text == "not_found")
            return BookmarkOperationState::notFound;
        // Both words mean that the outcome is still open, so callers see a single state.
        if (text == "accepted" || text == "processing")
            return BookmarkOperationState::processing;
        if (text == "succeeded")
            return BookmarkOperationState::succeeded;
        if (text == "rejected")
            return BookmarkOperationState::rejected;
        if (text == "unknown")
            return BookmarkOperationState::unknown;
    }
    // Reached for a word not listed above and for a value that is not a string. The state unknown
    // is used only when the service sends that very word.
    throw JsonFormatError("未知的操作状态");
}

} // namespace

BookmarkGroupOperation BookmarkGroupOperation::fromJson(const Json &json)
{
    const Json &object = ApiDecoders::object(json);
    BookmarkGroupOperation operation;
    operation.operationId = JsonRead::requireNonEmptyString(object, "operation_id", BookmarkDecoding::kMissingIdOrName);
    operation.kind = JsonRead::typedOptionalString(object, "kind").value_or(QString());
    operation.state = bookmarkOperationStateOf(JsonRead::fieldOrNull(object, "state"));
    const Json &result = JsonRead::fieldOrNull(object, "result");
    if (!result.is_null())
        operation.result = BookmarkGroupsSnapshot::fromJson(result);
    operation.errorSymbol = JsonRead::typedOptionalString(object, "error_symbol");
    return operation;
}
