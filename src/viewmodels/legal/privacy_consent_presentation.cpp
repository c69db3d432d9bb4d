/*
 * Copies what the consent screen shows out of a legal release, so the release need not outlive the
 * presentation. Titles serve both as labels and as lookup keys for the assets.
 */
#include "viewmodels/legal/privacy_consent_presentation.h"

#include "models/legal/legal_document_type.h"
#include "models/legal/legal_release_binding.h"
#include "utils/instant.h"

#include <QDateTime>

PrivacyConsentPresentation PrivacyConsentPresentation::bound(const LegalReleaseBinding &release, bool previousConsent)
{
    PrivacyConsentPresentation presentation;
    presentation.m_previousConsent = previousConsent;
    presentation.m_effectiveNotice = release.effectiveNotice();
    if (!presentation.m_effectiveNotice) {
        // The calendar day in UTC+8, whatever the zone "effective_at" was written in or the machine runs in.
        const QDateTime beijing = Instant::fromMicros(release.effectiveAtMicros()).toBeijing();
        // An effective time of 2024-06-30T16:30Z is 00:30 the next day in UTC+8 and gives
        // "2024-07-01".
        presentation.m_effectiveDate = beijing.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (previousConsent)
        presentation.m_changeSummary = release.changeSummary();
    // The order of this list is the order on screen. A document the release lacks is skipped, so
    // the result may hold fewer than two entries.
    for (const auto type : {LegalDocumentType::userPolicy, LegalDocumentType::privacyAgreement}) {
        if (const auto document = release.document(legalDocumentTypeName(type)))
            presentation.m_documents.append({legalDocumentTitle(type), document->asset()});
    }
    return presentation;
}

QList<QString> PrivacyConsentPresentation::documentTitles() const
{
    QList<QString> titles;
    for (const auto &[title, asset] : m_documents)
        titles.append(title);
    return titles;
}

// The title must match exactly as documentTitles() returns it; any other text gives none.
std::optional<QString> PrivacyConsentPresentation::assetFor(const QString &title) const
{
    for (const auto &[name, asset] : m_documents) {
        if (name == title)
            return asset;
    }
    return std::nullopt;
}
