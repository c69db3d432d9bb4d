#include "api/mine/feedback_submission_result.h"

#include "api/client/api_decoders.h"
#include "utils/instant.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

[[noreturn]] void incomplete()
{
    throw JsonFormatError("反馈提交响应不完整");
}

// The field's text form; absent and null count as missing.
QString textOf(const Json &object, std::string_view key)
{
    const std::optional<QString> text = JsonRead::optionalText(object, key);
    if (!text)
        incomplete();
    return *text;
}

} // namespace

FeedbackSubmissionResult FeedbackSubmissionResult::fromJson(const Json &data)
{
    const Json &reply = ApiDecoders::object(data);
    // Through the text form on purpose: 3.5 must not pass as ticket 3.
    const std::optional<qint64> id = Text::parseDecimalInt(textOf(reply, "id"));
    if (!id || *id <= 0)
        incomplete();
    if (Text::isBlank(textOf(reply, "status")))
        incomplete();
    if (!Instant::parseIso(textOf(reply, "created_at")))
        incomplete();
    return FeedbackSubmissionResult { *id };
}
