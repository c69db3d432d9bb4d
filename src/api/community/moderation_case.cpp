#include "api/community/moderation_case.h"

#include "utils/json_read.h"

namespace {

bool moderationFlag(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<Instant> moderationInstant(const Json &object, std::string_view key)
{
    const std::optional<QString> text = JsonRead::optionalText(object, key);
    return text ? Instant::parseIso(text->trimmed()) : std::nullopt;
}

bool presentAndNotNull(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && !value->is_null();
}

} // namespace

ModerationCase ModerationCase::fromJson(const Json &json)
{
    ModerationCase result;
    result.id = JsonRead::lenientParsedInt(json, "id");
    result.targetId = JsonRead::lenientParsedInt(json, "target_id");
    result.targetType = JsonRead::lenientText(json, "target_type", QStringLiteral("post"));
    result.status = JsonRead::lenientText(json, "status");
    result.title = JsonRead::lenientText(json, "title");
    result.contentPreview = JsonRead::lenientText(json, "content_preview");
    result.reasonCode = JsonRead::lenientText(json, "reason_code");
    result.reasonNote = JsonRead::lenientText(json, "reason_note");
    // The note stands in only when the reason itself is absent or null; an empty reason wins.
    result.decisionReason = presentAndNotNull(json, "decision_reason") ? JsonRead::lenientText(json, "decision_reason")
                                                                       : JsonRead::lenientText(json, "decision_reason_note");
    result.ruleBasis = JsonRead::lenientText(json, "rule_basis");
    result.restored = moderationFlag(json, "restored");
    result.hidden = presentAndNotNull(json, "hold_moderation_id")
        || JsonRead::lenientText(json, "submission_action") == QStringLiteral("hide");
    result.submitAllowed = moderationFlag(json, "can_submit");
    result.createdAt = moderationInstant(json, "created_at");
    result.submittedAt = moderationInstant(json, "submitted_at");
    result.decidedAt = moderationInstant(json, "decided_at");
    return result;
}

QString ModerationCase::statusLabel() const
{
    if (status == QStringLiteral("pending"))
        return QStringLiteral("待社区处理");
    if (status == QStringLiteral("platform_pending"))
        return QStringLiteral("平台审核中");
    if (status == QStringLiteral("confirmed"))
        return QStringLiteral("平台已确认下架");
    if (status == QStringLiteral("rejected"))
        return hidden ? QStringLiteral("平台已撤销隐藏") : QStringLiteral("平台未确认违规");
    return QStringLiteral("状态待更新");
}
