/*
 * Maps the two documents to their release names and page titles, and names back to documents.
 */
#include "models/legal/legal_document_type.h"

QString legalDocumentTypeName(LegalDocumentType type)
{
    switch (type) {
    case LegalDocumentType::userPolicy:
        return QStringLiteral("user_agreement");
    case LegalDocumentType::privacyAgreement:
        return QStringLiteral("privacy_policy");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString legalDocumentTitle(LegalDocumentType type)
{
    switch (type) {
    case LegalDocumentType::userPolicy:
        return QStringLiteral("用户协议");
    case LegalDocumentType::privacyAgreement:
        return QStringLiteral("隐私政策");
    }
    return {};
}

std::optional<LegalDocumentType> legalDocumentTypeFromName(const QString &name)
{
    // Searching through the forward mapping keeps each name in one place; a new document must join
    // this list to be found.
    for (const auto type : {LegalDocumentType::userPolicy, LegalDocumentType::privacyAgreement}) {
        if (legalDocumentTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}
