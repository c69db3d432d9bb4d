/*
 * Turns a moderation record received as JSON into a ModerationCase and maps its status to the
 * Chinese text shown to the user. Decoding settles the defaults and derives the hidden flag once.
 * The label then depends on two stored fields, status and hidden, and needs no access to the JSON.
 */
#include "api/community/moderation_case.h"

#include "utils/json_read.h"

ModerationCase ModerationCase::fromJson(const Json &json)
{
    ModerationCase result;
    result.id = JsonRead::lenientParsedInt(json, "id");
    result.targetId = JsonRead::lenientParsedInt(json, "target_id");
    // A record that names no target type is taken to concern a post.
    result.targetType = JsonRead::lenientText(json, "target_type", QStringLiteral("post"));
    result.status = JsonRead::lenientText(json, "status");
    result.title = JsonRead::lenientText(json, "title");
    result.contentPreview = JsonRead::lenientText(json, "content_preview");
    result.reasonCode = JsonRead::lenientText(json, "reason_code");
    result.reasonNote = JsonRead::lenientText(json, "reason_note");
    // The note stands in only when the reason itself is absent or null; an empty reason wins.
    result.decisionReason = JsonRead::findPresent(json, "decision_reason")
        ? JsonRead::lenientText(json, "decision_reason")
        : JsonRead::lenientText(json, "decision_reason_note");
    result.ruleBasis = JsonRead::lenientText(json, "rule_basis");
    result.restored = JsonRead::lenientTrueOnly(json, "restored");
    // Either sign is enough, and the id's value is not looked at: a hold_moderation_id of 0 still
    // gives hidden = true, while null leaves the decision to submission_action.
    result.hidden = JsonRead::findPresent(json, "hold_moderation_id")
        || JsonRead::lenientText(json, "submission_action") == QStringLiteral("hide");
    result.submitAllowed = JsonRead::lenientTrueOnly(json, "can_submit");
    result.createdAt = JsonRead::lenientTrimmedInstant(JsonRead::fieldOrNull(json, "created_at"));
    result.submittedAt = JsonRead::lenientTrimmedInstant(JsonRead::fieldOrNull(json, "submitted_at"));
    result.decidedAt = JsonRead::lenientTrimmedInstant(JsonRead::fieldOrNull(json, "decided_at"));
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
    // The same rejection reads differently to the user: with hidden true the platform lifted a
    // hold, with hidden false there was nothing to lift.
    if (status == QStringLiteral("rejected"))
        return hidden ? QStringLiteral("平台已撤销隐藏") : QStringLiteral("平台未确认违规");
    // An empty status, or one this client does not know yet, ends here instead of showing the raw
    // value.
    return QStringLiteral("状态待更新");
}
