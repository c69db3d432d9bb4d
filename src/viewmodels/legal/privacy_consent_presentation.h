#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class LegalReleaseBinding;

// What the consent content shows of a release: whether the user consented to an earlier release, the
// effective date (Beijing calendar day) or the release's own notice, the change summary for returning users,
// and the two documents by title with their asset paths.
class PrivacyConsentPresentation final {
public:
    // Title to asset path: "用户协议" first, then "隐私政策".
    using Documents = QList<std::pair<QString, QString>>;


    [[nodiscard]] static PrivacyConsentPresentation bound(const LegalReleaseBinding &release, bool previousConsent);

    [[nodiscard]] bool previousConsent() const { return m_previousConsent; }
    // "yyyy-MM-dd" of "effective_at" in UTC+8; none when the release carries an effective notice.
    [[nodiscard]] const std::optional<QString> &effectiveDate() const { return m_effectiveDate; }
    [[nodiscard]] const std::optional<QString> &effectiveNotice() const { return m_effectiveNotice; }
    // Only for a user who consented to an earlier release.
    [[nodiscard]] const std::optional<QString> &changeSummary() const { return m_changeSummary; }
    [[nodiscard]] const Documents &documents() const { return m_documents; }
    [[nodiscard]] QList<QString> documentTitles() const;
    [[nodiscard]] std::optional<QString> assetFor(const QString &title) const;

    // Nothing to show: no date, no documents.
    PrivacyConsentPresentation() = default;

private:

    bool m_previousConsent = false;
    std::optional<QString> m_effectiveDate;
    std::optional<QString> m_effectiveNotice;
    std::optional<QString> m_changeSummary;
    Documents m_documents;
};
