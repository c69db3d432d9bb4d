/*
 * Decodes one report and words its status for display. The id is the one required member. The
 * status is stored as sent and turned into a label only by statusLabelOf, so an unknown status
 * does not stop a record from decoding.
 */
#include "api/report/report_record.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

QString reportText(const Json &object, std::string_view key)
{
    return JsonRead::optionalText(object, key).value_or(QString());
}

// An absent time gives none rather than a default instant, so it cannot be mistaken for a real
// one.
std::optional<Instant> reportTime(const Json &object, std::string_view key)
{
    const std::optional<QString> text = JsonRead::optionalText(object, key);
    if (!text)
        return std::nullopt;
    return Instant::parseIso(*text);
}

} // namespace

ReportRecord ReportRecord::fromJson(const Json &object)
{
    ReportRecord record;
    const std::optional<QString> id = JsonRead::optionalText(object, "id");
    // "15" gives 15, while an absent id or "abc" gives none and throws below, before any other
    // member is read.
    const std::optional<qint64> parsed = id ? Text::parseDecimalInt(*id) : std::nullopt;
    if (!parsed)
        throw JsonFormatError("Invalid report id");
    record.id = *parsed;
    record.status = reportText(object, "status");
    record.reasonCode = reportText(object, "reason_code");
    record.reasonNote = reportText(object, "reason_note");
    record.decisionReasonNote = reportText(object, "decision_reason_note");
    record.createdAt = reportTime(object, "created_at");
    record.handledAt = reportTime(object, "handled_at");
    return record;
}

QString ReportRecord::statusLabelOf(const QString &status)
{
    if (status == QLatin1String("pending") || status == QLatin1String("processing"))
        return QStringLiteral("处理中");
    if (status == QLatin1String("accepted"))
        return QStringLiteral("举报已处理");
    if (status == QLatin1String("rejected"))
        return QStringLiteral("举报未被采纳");
    // Reached by an empty or unknown status and, as the comparisons are case-sensitive, by
    // "Accepted" too; the neutral wording claims no outcome.
    return QStringLiteral("状态待更新");
}
