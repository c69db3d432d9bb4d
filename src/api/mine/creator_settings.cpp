/*
 * Reads the creator's settings and interest changes from JSON and makes edited copies of the
 * settings. CreatorSettings::fromJson is tolerant of its other fields but lets interestVersion
 * throw, so a reply without a usable interest version yields no settings at all. Main interests
 * and the interests of a pending change share one list reader. copyWith applies a partial edit to
 * a copy and leaves the original untouched.
 */
#include "api/mine/creator_settings.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

// An interest lacking an id or name is still kept, with the reader's fallback text in that field;
// only elements that are not objects are skipped.
QList<CreatorInterest> interestsOf(const Json &json, std::string_view key)
{
    QList<CreatorInterest> interests;
    for (const Json &item : JsonRead::lenientObjectList(json, key))
        interests.append({ JsonRead::lenientText(item, "id"), JsonRead::lenientText(item, "name") });
    return interests;
}

// The version an interest change is sent over: a whole number of 0 or more, else the read fails.
qint64 interestVersion(const Json &json)
{
    const Json *value = JsonRead::findPresent(json, "creator_interest_version");
    const std::optional<qint64> parsed
        = value ? JsonRead::toParsedInt(*value) : std::nullopt;
    // The order of the tests matters: value is dereferenced only after parsed is known to hold,
    // which implies that value is not null. The last test refuses any JSON float, so 2.0 fails
    // even though it is whole, while 0 passes and -1 does not.
    if (!parsed || *parsed < 0 || (value->is_number_float()))
        throw JsonFormatError("creator_interest_version 无效");
    return *parsed;
}

} // namespace

CreatorInterestChange CreatorInterestChange::fromJson(const Json &json)
{
    CreatorInterestChange change;
    change.status = JsonRead::lenientText(json, "status");
    change.interests = interestsOf(json, "interests");
    change.reviewReasonNote = JsonRead::optionalText(json, "review_reason_note");
    return change;
}

CreatorSettings CreatorSettings::fromJson(const Json &json)
{
    CreatorSettings settings;
    settings.watermarkEnabled = JsonRead::trueOrTrueText(json, "watermark_enabled");
    settings.watermarkPosition = JsonRead::lenientText(json, "watermark_position", settings.watermarkPosition);
    settings.watermarkContent = JsonRead::lenientText(json, "watermark_content", settings.watermarkContent);
    settings.defaultPublishVisibility
        = JsonRead::lenientText(json, "default_publish_visibility", settings.defaultPublishVisibility);
    settings.directMessagePolicy = JsonRead::lenientText(json, "direct_message_policy", settings.directMessagePolicy);
    settings.autoReplyEnabled = JsonRead::trueOrTrueText(json, "auto_reply_enabled");
    settings.autoReplyContent = JsonRead::optionalText(json, "auto_reply_content");
    settings.certificationType = JsonRead::lenientText(json, "certification_type", settings.certificationType);
    settings.certificationName = JsonRead::lenientText(json, "certification_name");
    settings.mainInterests = interestsOf(json, "main_interests");
    const Json pending = JsonRead::lenientObject(json, "pending_interest_change");
    // An empty object counts as no pending change; otherwise the settings would show a change with
    // no status or interests.
    if (!pending.empty())
        settings.pendingInterestChange = CreatorInterestChange::fromJson(pending);
    settings.creatorInterestVersion = interestVersion(json);
    settings.certifiedAt = JsonRead::optionalText(json, "certified_at");
    settings.certificationExpiresAt = JsonRead::optionalText(json, "certification_expires_at");
    settings.version = JsonRead::lenientIntRefusingFloats(json, "version");
    return settings;
}

CreatorSettings CreatorSettings::copyWith(const Changes &changes) const
{
    // Starting from a full copy carries over what Changes cannot express, including version and
    // creatorInterestVersion, which later writes are checked against.
    CreatorSettings copy = *this;
    if (changes.directMessagePolicy)
        copy.directMessagePolicy = *changes.directMessagePolicy;
    // Tests presence, not the value: an optional holding false still switches auto reply off.
    if (changes.autoReplyEnabled)
        copy.autoReplyEnabled = *changes.autoReplyEnabled;
    if (changes.autoReplyContent)
        copy.autoReplyContent = changes.autoReplyContent;
    // Must come after the assignment above, so that clearing wins when both are given.
    if (changes.clearAutoReplyContent)
        copy.autoReplyContent.reset();
    if (changes.pendingInterestChange)
        copy.pendingInterestChange = changes.pendingInterestChange;
    return copy;
}
