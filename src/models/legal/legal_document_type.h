#pragma once

#include <QString>

#include <optional>

// The two legal documents screens can name. The release calls them by their type names.
enum class LegalDocumentType {
    userPolicy,       // "user_agreement"
    privacyAgreement, // "privacy_policy"
};

// The document type name used in releases, proofs and consent records.
[[nodiscard]] QString legalDocumentTypeName(LegalDocumentType type);
// The title of the document page.
[[nodiscard]] QString legalDocumentTitle(LegalDocumentType type);
[[nodiscard]] std::optional<LegalDocumentType> legalDocumentTypeFromName(const QString &name);
