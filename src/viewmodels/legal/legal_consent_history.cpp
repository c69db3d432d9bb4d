#include "viewmodels/legal/legal_consent_history.h"

#include "api/client/api_decoders.h"
#include "utils/client_error.h"
#include "utils/instant.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

bool isString(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

QString historyText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

void validateDocument(const Json &element)
{
    const Json &document = ApiDecoders::object(element);
    const QString type = historyText(document, "type");
    const bool knownType = type == QLatin1String("privacy_policy") || type == QLatin1String("user_agreement");
    if (!knownType || !isString(document, "revision") || !isString(document, "sha256"))
        throw ClientError::legalFormat(QStringLiteral("Invalid consent document"));
}

void validateRecord(const Json &element)
{
    const Json &record = ApiDecoders::object(element);
    const auto documents = record.find("documents");
    if (!isString(record, "accepted_at") || documents == record.end() || !documents->is_array())
        throw ClientError::legalFormat(QStringLiteral("Invalid consent record"));
    for (const Json &document : *documents)
        validateDocument(document);
}

} // namespace

Json LegalConsentHistory::validate(const Json &data)
{
    const Json &page = ApiDecoders::object(data);
    const auto items = page.find("items");
    const auto cursor = page.find("next_cursor");
    if (items == page.end() || !items->is_array() || items->size() > size_t(kPageLimit) || cursor == page.end()
        || !cursor->is_string())
        throw ClientError::legalFormat(QStringLiteral("Invalid consent history"));
    static const QRegularExpression cursorPattern(QStringLiteral("[1-9][0-9]*"));
    const QString next = QString::fromStdString(cursor->get<std::string>());
    if (!next.isEmpty() && !Regex::fullMatch(cursorPattern, next))
        throw ClientError::legalFormat(QStringLiteral("Invalid consent history"));
    for (const Json &item : *items)
        validateRecord(item);
    return page;
}

QString LegalConsentHistory::formatConsentTime(const QString &acceptedAt)
{
    QString text = Text::trim(acceptedAt);
    static const QRegularExpression zone(
        QStringLiteral(R"((Z|[+-]\d{2}:?\d{2})\z)"), QRegularExpression::CaseInsensitiveOption);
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
