/*
 * Checks the two purchase documents against their manifest and gives out their HTML only when both
 * pass. For each entry, verify checks the type, the binding fields, the digest of the bytes, the
 * decoding and that some text is left, and it throws at the first failure. load picks the built-in
 * asset reader when none is given and runs the same check, which the provider repeats after a
 * stale change.
 */
#include "services/legal/membership_purchase_legal_documents.h"

#include "models/legal/legal_asset_bundle.h"
#include "providers/changes/stale_change.h"
#include "providers/ref.h"
#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

[[noreturn]] void failMembershipLegal(const char *message)
{
    throw ClientError::legalFormat(QString::fromUtf8(message));
}

// A missing key and a value that is not a string both give a null string, so verify tests the type
// separately.
QString membershipLegalText(const Json &entry, const char *key)
{
    const auto found = entry.find(key);
    return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

QString MembershipPurchaseLegalDocuments::typeName(MembershipPurchaseLegalType type)
{
    return type == MembershipPurchaseLegalType::terms ? QStringLiteral("terms") : QStringLiteral("privacy");
}

QString MembershipPurchaseLegalDocuments::html(MembershipPurchaseLegalType type) const
{
    return type == MembershipPurchaseLegalType::terms ? m_termsHtml : m_privacyHtml;
}

MembershipPurchaseLegalDocuments MembershipPurchaseLegalDocuments::verify(const AssetReader &assets)
{
    const std::optional<QByteArray> manifestBytes = assets(kManifestAsset);
    if (!manifestBytes)
        failMembershipLegal("Invalid purchase legal manifest");
    Json manifest;
    try {
        manifest = JsonRead::parse(*manifestBytes);
    } catch (const JsonFormatError &) {
        failMembershipLegal("Invalid purchase legal manifest");
    }
    // For a manifest that is not an object, end() stands in for both lookups, and the is_object
    // test that follows rejects it before either iterator is dereferenced.
    const auto schema = manifest.is_object() ? manifest.find("schema_version") : manifest.end();
    const auto documents = manifest.is_object() ? manifest.find("documents") : manifest.end();
    if (!manifest.is_object() || schema == manifest.end() || !schema->is_number() || *schema != 1
        || documents == manifest.end() || !documents->is_array() || documents->size() != 2)
        failMembershipLegal("Invalid purchase legal manifest");

    // Matches the whole path, and the file name takes no dot or slash before the extension, so
    // "assets/legal/membership/../x.html" is refused.
    static const QRegularExpression assetPattern(QRegularExpression::anchoredPattern(
        QStringLiteral("assets/legal/(membership|releases)/[A-Za-z0-9_-]+\\.html")));
    // Lower case only, because the digest is later compared as text with the lower-case output of
    // toHex.
    static const QRegularExpression digestPattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));

    MembershipPurchaseLegalDocuments result;
    QString terms;
    QString privacy;
    for (const Json &entry : *documents) {
        if (!entry.is_object())
            failMembershipLegal("Invalid purchase legal document");
        const Json *type = entry.contains("type") ? &entry.at("type") : nullptr;
        const bool isTerms = type && type->is_string() && *type == "terms";
        const bool isPrivacy = type && type->is_string() && *type == "privacy";
        if (!isTerms && !isPrivacy)
            failMembershipLegal("Unknown purchase legal document");
        const auto isText = [&entry](const char *key) { return entry.contains(key) && entry.at(key).is_string(); };
        const QString revision = membershipLegalText(entry, "revision");
        const QString asset = membershipLegalText(entry, "asset");
        const QString digest = membershipLegalText(entry, "sha256");
        // Exactly two entries with no repeated type means one of each. A null string marks a type
        // not read yet; an accepted text is never null, since blank texts are refused below.
        const bool seen = isTerms ? !terms.isNull() : !privacy.isNull();
        if (seen || !isText("revision") || revision.isEmpty() || revision != Text::trim(revision) || !isText("asset")
            || !assetPattern.match(asset).hasMatch() || !isText("sha256") || !digestPattern.match(digest).hasMatch())
            failMembershipLegal("Invalid purchase legal binding");

        const std::optional<QByteArray> bytes = assets(asset);
        // The digest covers the raw bytes before decoding, so a change in encoding or line endings
        // also fails.
        if (!bytes
            || QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex()) != digest)
            failMembershipLegal("Purchase legal integrity failure");
        // Stateless makes a character cut off at the end of the bytes an error instead of holding
        // it back for a next chunk. The decoding runs during the conversion to QString, so
        // hasError is asked only after it.
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = strict.decode(*bytes);
        if (strict.hasError())
            failMembershipLegal("Purchase legal document is not UTF-8");
        if (Text::trim(text).isEmpty())
            failMembershipLegal("Empty purchase legal document");
        (isTerms ? terms : privacy) = text;
        result.m_versions.append({ isTerms ? QStringLiteral("terms") : QStringLiteral("privacy"), revision });
    }
    // The manifest may list privacy first; callers still get terms first.
    std::sort(result.m_versions.begin(), result.m_versions.end(),
        [](const auto &a, const auto &b) { return a.first == u"terms" && b.first != u"terms"; });
    result.m_termsHtml = terms;
    result.m_privacyHtml = privacy;
    return result;
}

QCoro::Task<MembershipPurchaseLegalDocuments> MembershipPurchaseLegalDocuments::load(AssetReader assets)
{
    if (!assets)
        assets = [](const QString &path) { return LegalAssetBundle::read(path); };
    // An exception from verify is kept in the task and comes out where the task is awaited.
    co_return verify(assets);
}

const AsyncProvider<MembershipPurchaseLegalDocuments> membershipPurchaseLegalDocumentsProvider(
    "membershipPurchaseLegalDocumentsProvider", [](Ref ref) {
        StaleChange::reloadOn(ref, kMembershipLegalDocumentsKind);
        return MembershipPurchaseLegalDocuments::load();
    });
