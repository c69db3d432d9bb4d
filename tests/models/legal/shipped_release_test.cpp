/*
 * Checks the legal texts built into the application's resources: the production release with its
 * two documents, and the membership documents with their own manifest. The tests read the real
 * JSON from the bundle, follow each entry to its asset and compare the bytes with the recorded
 * digest. They also check what the digests cannot show, such as naming, encoding, titles and which
 * purposes are optional.
 */
#include "models/legal/legal_asset_bundle.h"
#include "platform/crypto/crypto.h"
#include "models/legal/legal_document_type.h"
#include "models/legal/legal_release_binding.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// The release the app ships, read the way start-up reads it: from the resources, with the caller's platform
// and channel set. A digest left stale after editing a document fails here (and in legal_digests_check).
Json shippedJson()
{
    const auto bytes = LegalAssetBundle::read(QStringLiteral("assets/legal/releases/prod.json"));
    if (!bytes)
        throw std::runtime_error("prod.json is not in the resources");
    // Unreadable JSON throws here and fails the calling test, so the tests need no check of their
    // own.
    Json json = Json::parse(bytes->begin(), bytes->end());
    json["platform"] = "windows";
    json["channel"] = "prod";
    return json;
}

TEST(ShippedReleaseTest, PassesEveryRuleAndMatchesThisApplication)
{
    const Json json = shippedJson();
    ASSERT_TRUE(json["platforms"].is_array());
    // Looks in the file's own list, because the "platform" value was written by the helper and
    // says nothing about what the release supports.
    EXPECT_NE(std::find(json["platforms"].begin(), json["platforms"].end(), "windows"), json["platforms"].end());

    const auto release = LegalReleaseBinding::fromJson(json);
    EXPECT_NO_THROW(release.validateIdentity("prod", "windows"));
    EXPECT_TRUE(release.legalVersion().has_value());
    // Compares with the real clock, so a release prepared ahead of its effective time fails until
    // that time has passed.
    EXPECT_LE(release.effectiveAt(), QDateTime::currentDateTimeUtc()) << "consent would be refused until then";
    // \A and \z bind the pattern to the whole text; unlike $, \z does not let a trailing newline
    // through.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[A-Za-z0-9_.+-]{1,80}\\z")).match(release.clientReleaseId()).hasMatch());

    ASSERT_TRUE(release.purpose("bootstrap").has_value());
    EXPECT_TRUE(release.purpose("bootstrap")->required());
    for (const char *optional : {"contact_match", "diagnostic_feedback"}) {
        SCOPED_TRACE(optional);
        // The purpose must be present as well as optional; a release that simply dropped it would
        // fail here.
        ASSERT_TRUE(release.purpose(optional).has_value());
        EXPECT_FALSE(release.purpose(optional)->required());
    }
}

TEST(ShippedReleaseTest, EveryDocumentIsShippedAndMatchesItsDigest)
{
    const auto release = LegalReleaseBinding::fromJson(shippedJson());
    for (const auto type : {LegalDocumentType::userPolicy, LegalDocumentType::privacyAgreement}) {
        const QString name = legalDocumentTypeName(type);
        SCOPED_TRACE(name.toStdString());
        const auto document = release.document(name);
        ASSERT_TRUE(document.has_value());
        // Consent proofs and remote updates use the same naming: revision as file name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[A-Za-z0-9_-]{1,80}\\z")).match(document->revision()).hasMatch());
        // The revision pattern above allows no dot or slash, so the name built from it stays
        // directly inside the releases folder.
        EXPECT_EQ(document->asset(), QStringLiteral("assets/legal/releases/") + document->revision() + ".html");

        const auto bytes = LegalAssetBundle::read(document->asset());
        ASSERT_TRUE(bytes.has_value()) << "not in assets/legal/legal.qrc";
        EXPECT_NO_THROW(release.verifyDocument(name, *bytes)) << "run scripts/legal-digests.sh";

        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        // The decoder returns a lazy result, and converting it to QString is what runs the
        // decoding. With auto instead, hasError below would be asked before any byte was read.
        const QString html = decoder(*bytes);
        // Invalid bytes become replacement characters rather than stopping the decoding, so the
        // error has to be asked for.
        EXPECT_FALSE(decoder.hasError());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"zh-CN\">")));
        EXPECT_TRUE(html.contains(QStringLiteral("<head>")));
        EXPECT_TRUE(html.contains(legalDocumentTitle(type)));
        // The page shows its own revision, so a new revision means editing the page too, and the
        // digest has to be computed after that edit.
        EXPECT_TRUE(html.contains(QStringLiteral("版本：") + document->revision()));
    }
}

// The membership purchase documents ship beside the release, bound by their own manifest.
TEST(ShippedReleaseTest, MembershipDocumentsMatchTheirManifest)
{
    const auto manifestBytes = LegalAssetBundle::read(QStringLiteral("assets/legal/membership/manifest.json"));
    ASSERT_TRUE(manifestBytes.has_value());
    const Json manifest = Json::parse(manifestBytes->begin(), manifestBytes->end());
    EXPECT_EQ(manifest["schema_version"], 1);
    ASSERT_EQ(manifest["documents"].size(), 2u);
    QStringList types;
    for (const Json &document : manifest["documents"]) {
        const QString asset = QString::fromStdString(document["asset"].get<std::string>());
        SCOPED_TRACE(asset.toStdString());
        types.append(QString::fromStdString(document["type"].get<std::string>()));
        // Neither slashes nor further dots fit the file name part, so an entry cannot point into a
        // subfolder or out of this one.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\Aassets/legal/membership/[A-Za-z0-9_-]+\\.html\\z"))
                        .match(asset)
                        .hasMatch());
        const auto bytes = LegalAssetBundle::read(asset);
        ASSERT_TRUE(bytes.has_value()) << "not in assets/legal/legal.qrc";
        // The digest is computed directly, as this manifest is read as plain JSON and not through
        // LegalReleaseBinding.
        EXPECT_EQ(Crypto::sha256Hex(*bytes).toStdString(), document["sha256"].get<std::string>())
            << "run scripts/legal-digests.sh";
    }
    // Sorting makes the manifest's order irrelevant. Together with the size check, the comparison
    // also catches a type listed twice, such as terms and terms.
    types.sort();
    EXPECT_EQ(types, QStringList({"privacy", "terms"}));
}

TEST(ShippedReleaseTest, AnAssetOutsideTheBundleIsMissing)
{
    // A missing asset must give no value rather than empty bytes; the has_value checks above rely
    // on that difference.
    EXPECT_FALSE(LegalAssetBundle::read(QStringLiteral("assets/legal/releases/missing.html")).has_value());
}

} // namespace
