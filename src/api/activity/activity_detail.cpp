/*
 * Turns an activity's JSON into value types, strict about structure and lenient about texts.
 * Topics are read and sorted first, because the participation topic is picked from the sorted
 * list; the plain fields and rules follow. A missing id or topic throws, while an absent text
 * becomes an empty string.
 */
#include "api/activity/activity_detail.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <algorithm>

namespace {

qint64 activityRequiredId(const Json &object)
{
    const std::optional<qint64> id = JsonRead::toParsedInt(object, "id");
    if (!id)
        throw JsonFormatError("activity: missing or invalid id");
    return *id;
}

QString activityText(const Json &object, std::string_view key)
{
    return JsonRead::optionalText(object, key).value_or(QString());
}

// Lists that are absent count as empty; any other value than a list fails.
const Json &activityList(const Json &object, std::string_view key)
{
    // The static empty array lets the function return a reference in every case. Otherwise the
    // result points into the given object, which must outlive it.
    static const Json kActivityEmptyList = Json::array();
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return kActivityEmptyList;
    if (!value->is_array())
        throw JsonFormatError("activity: list expected");
    return *value;
}

} // namespace

ActivityTopic ActivityTopic::fromJson(const Json &json)
{
    ActivityTopic topic;
    topic.id = activityRequiredId(json);
    topic.name = activityText(json, "name");
    // A topic without a readable sort_order gets 0, and one without a role counts as
    // participation; both affect the choice of topic in ActivityDetail::fromJson.
    topic.sortOrder = JsonRead::toParsedInt(json, "sort_order").value_or(0);
    topic.role = JsonRead::optionalText(json, "role").value_or(QStringLiteral("participation"));
    return topic;
}

ActivityDetail ActivityDetail::fromJson(const Json &json)
{
    ActivityDetail detail;
    for (const Json &element : activityList(json, "topics"))
        detail.topics.append(ActivityTopic::fromJson(ApiDecoders::object(element)));
    // The stable sort keeps the received order among equal values: orders 2, 0, 0 become 0, 0, 2
    // with the two zeros unswapped.
    std::stable_sort(detail.topics.begin(), detail.topics.end(),
        [](const ActivityTopic &a, const ActivityTopic &b) { return a.sortOrder < b.sortOrder; });
    // The single topic is a fallback for an absent or empty list. After this block the list has at
    // least one entry, which front() below needs.
    if (detail.topics.isEmpty()) {
        const Json *participation = JsonRead::find(json, "participation_topic");
        if (!participation)
            throw JsonFormatError("activity: no topic");
        detail.topics.append(ActivityTopic::fromJson(ApiDecoders::object(*participation)));
    }
    detail.participationTopic = detail.topics.front();
    // The first topic in sort order that has the role or order 0 wins, so a topic with order 0 and
    // another role beats a participation topic with order 1. If none fits, the front topic stays.
    for (const ActivityTopic &topic : detail.topics) {
        if (topic.role == QLatin1String("participation") || topic.sortOrder == 0) {
            detail.participationTopic = topic;
            break;
        }
    }
    detail.id = activityRequiredId(json);
    detail.title = activityText(json, "title");
    detail.summary = activityText(json, "summary");
    detail.content = activityText(json, "content");
    detail.coverUrl = activityText(json, "cover_url");
    detail.startsAt = activityText(json, "starts_at");
    detail.endsAt = activityText(json, "ends_at");
    for (const Json &rule : activityList(json, "rules")) {
        // Rules that are not objects or have no text are left out instead of failing the whole
        // activity.
        if (!rule.is_object())
            continue;
        const QString text = activityText(rule, "content");
        if (!text.isEmpty())
            detail.rules.append(text);
    }
    const Json *can = JsonRead::find(json, "can_participate");
    // Only a JSON true counts; an absent value, a 1 or the text "true" gives false.
    detail.canParticipate = can && can->is_boolean() && can->get<bool>();
    detail.currentEntryPostId = JsonRead::toParsedInt(json, "current_entry_post_id");
    detail.participationBlockReason = JsonRead::optionalText(json, "participation_block_reason");
    return detail;
}
