/*
 * Turns consent records in JSON into the Chinese texts shown to the user. Missing or unusable
 * values end in a default text rather than an exception.
 */
#include "viewmodels/legal/legal_consent_history.h"

#include "utils/instant.h"
#include "utils/text.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// A missing key, a null or a number gives an empty string; the type check comes first because
// converting a non-string would throw.
QString historyText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

QString LegalConsentHistory::formatConsentTime(const QString &acceptedAt)
{
    // Trimming comes first because the zone pattern is anchored to the very end, where a trailing
    // space would hide the zone.
    QString text = Text::trim(acceptedAt);
    static const QRegularExpression zone(
        QStringLiteral(R"((Z|[+-]\d{2}:?\d{2})\z)"), QRegularExpression::CaseInsensitiveOption);
    // "2024-07-01T04:00:00" has no zone, becomes "2024-07-01T04:00:00Z" and is shown as 12:00:00;
    // with "+08:00" it is left alone and shown as 04:00:00.
    if (!zone.match(text).hasMatch())
        text += QLatin1Char('Z');
    const auto instant = Instant::parseIso(text);
    if (!instant)
        return QStringLiteral("时间暂不可用");
    // The clock time in UTC+8, to the second.
    const QString clock = instant->toBeijing().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return clock + QStringLiteral("（北京时间）");
}

QString LegalConsentHistory::recordTitle(const Json &record)
{
    const QString purpose = historyText(record, "purpose");
    if (purpose == QLatin1String("contact_match"))
        return QStringLiteral("通讯录匹配");
    if (purpose == QLatin1String("diagnostic_feedback"))
        return QStringLiteral("诊断反馈");
    return QStringLiteral("协议确认");
}

QString LegalConsentHistory::documentTitle(const Json &document)
{
    return historyText(document, "type") == QLatin1String("privacy_policy") ? QStringLiteral("隐私政策")
                                                                         : QStringLiteral("用户协议");
}
