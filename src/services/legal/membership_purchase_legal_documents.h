#pragma once

#include "providers/async_provider.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

enum class MembershipPurchaseLegalType { terms, privacy };

// The membership purchase's own terms and privacy policy as shipped with the app, bound by a manifest that pins
// each document's revision and SHA-256. load() verifies both or fails as a whole with one Legal format
// ClientError ("Invalid purchase legal manifest", "Invalid purchase legal document", "Unknown purchase legal
// document", "Invalid purchase legal binding", "Purchase legal integrity failure", "Empty purchase legal
// document"); no half-verified documents are ever given.
class MembershipPurchaseLegalDocuments final {
public:
    using AssetReader = std::function<std::optional<QByteArray>(const QString &assetPath)>;

    static inline const QString kManifestAsset = QStringLiteral("assets/legal/membership/manifest.json");

    // Reads from the app's own assets unless a reader is given.
    [[nodiscard]] static QCoro::Task<MembershipPurchaseLegalDocuments> load(AssetReader assets = {});
    [[nodiscard]] static MembershipPurchaseLegalDocuments verify(const AssetReader &assets);

    // "terms" and "privacy" to their revisions, in that order.
    [[nodiscard]] const QList<std::pair<QString, QString>> &versions() const { return m_versions; }
    [[nodiscard]] QString html(MembershipPurchaseLegalType type) const;

    [[nodiscard]] static QString typeName(MembershipPurchaseLegalType type);

private:
    QList<std::pair<QString, QString>> m_versions;
    QString m_termsHtml;
    QString m_privacyHtml;
};

// Loaded once per process; its stale change (a retry) loads it again.
extern const AsyncProvider<MembershipPurchaseLegalDocuments> membershipPurchaseLegalDocumentsProvider;
inline const QString kMembershipLegalDocumentsKind = QStringLiteral("membership_legal_documents");
