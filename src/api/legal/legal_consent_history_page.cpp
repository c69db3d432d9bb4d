/*
 * Checks a page of consent history from the outside in, first its own fields, then each record,
 * then each record's documents, and returns it unchanged. The first breach throws, so one bad
 * record refuses the whole page.
 */
#include "api/legal/legal_consent_history_page.h"

#include "api/client/api_decoders.h"
#include "utils/client_error.h"
#include "utils/regex.h"

#include <QRegularExpression>

namespace {

// Separates a missing value from an empty text, which consentText cannot do; an empty text passes.
bool isConsentString(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string();
}

QString consentText(const Json &object, const char *key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// Only the presence of the revision and digest as texts is checked; loadHistoricalLegalDocument
// checks their format before using them.
void validateDocument(const Json &element)
{
    const Json &document = ApiDecoders::object(element);
    const QString type = consentText(document, "type");
    const bool knownType = type == QLatin1String("privacy_policy") || type == QLatin1String("user_agreement");
    if (!knownType || !isConsentString(document, "revision") || !isConsentString(document, "sha256"))
        throw ClientError::legalFormat(QStringLiteral("Invalid consent document"));
}

// An empty "documents" array is accepted. Fields not checked here, such as the purpose, pass
// through as they came.
void validateRecord(const Json &element)
{
    const Json &record = ApiDecoders::object(element);
    const auto documents = record.find("documents");
    if (!isConsentString(record, "accepted_at") || documents == record.end() || !documents->is_array())
        throw ClientError::legalFormat(QStringLiteral("Invalid consent record"));
    for (const Json &document : *documents)
        validateDocument(document);
}

} // namespace

Json LegalConsentHistoryPage::validate(const Json &data)
{
    const Json &page = ApiDecoders::object(data);
    const auto items = page.find("items");
    const auto cursor = page.find("next_cursor");
    // The array test comes before the size, which for an object would count members. A page of 20
    // records passes, one of 21 does not.
    if (items == page.end() || !items->is_array() || items->size() > size_t(kPageLimit) || cursor == page.end()
        || !cursor->is_string())
        throw ClientError::legalFormat(QStringLiteral("Invalid consent history"));
    static const QRegularExpression cursorPattern(QStringLiteral("[1-9][0-9]*"));
    const QString next = QString::fromStdString(cursor->get<std::string>());
    // The cursor may be empty; otherwise it is a decimal number without leading zeros: "120"
    // passes, "0" and "012" do not.
    if (!next.isEmpty() && !Regex::fullMatch(cursorPattern, next))
        throw ClientError::legalFormat(QStringLiteral("Invalid consent history"));
    for (const Json &item : *items)
        validateRecord(item);
    return page;
}
