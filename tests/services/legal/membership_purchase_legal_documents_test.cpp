/*
 * Checks that the purchase documents are accepted only when the manifest's schema, types,
 * revisions, asset paths and digests hold and the text is not blank. A LegalBundle starts out
 * valid, a case edits its files or manifest, and reader() hands the result to verify().
 * legalLoadFailure() turns the outcome into a string, so one table can compare the exact messages.
 * The remaining tests load the shipped documents and drive the link opener with a launcher that
 * records addresses instead of opening them.
 */
#include "services/legal/membership_legal_link_opener.h"
#include "services/legal/membership_purchase_legal_documents.h"

#include "platform/desktop/external_url_launcher.h"
#include "support/run_task.h"
#include "utils/client_error.h"
#include "utils/json.h"

#include <QCryptographicHash>
#include <QHash>

#include <gtest/gtest.h>

namespace {

const QString kTermsAsset = QStringLiteral("assets/legal/membership/terms-test.html");
const QString kPrivacyAsset = QStringLiteral("assets/legal/membership/privacy-test.html");

QString documentSha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A bundle of the manifest and its two documents that a case may change before it is read.
struct LegalBundle {
    QHash<QString, QByteArray> files { { kTermsAsset, QByteArray("<p>会员服务协议</p>") },
        { kPrivacyAsset, QByteArray("<p>会员隐私政策</p>") } };
    // Takes its digests from files, which therefore has to be declared first. They are computed
    // once: a case that edits a file later leaves the old digest here unless it updates it too.
    Json manifest = Json { { "schema_version", 1 },
        { "documents",
            Json::array({ Json { { "type", "terms" }, { "revision", "t-1" }, { "asset", kTermsAsset.toStdString() },
                              { "sha256", documentSha256Hex(files[kTermsAsset]).toStdString() } },
                Json { { "type", "privacy" }, { "revision", "p-1" }, { "asset", kPrivacyAsset.toStdString() },
                    { "sha256", documentSha256Hex(files[kPrivacyAsset]).toStdString() } } }) } };
    // Bytes shipped in place of the manifest, when a case needs a manifest that is not JSON.
    std::optional<QByteArray> manifestText;

    [[nodiscard]] MembershipPurchaseLegalDocuments::AssetReader reader() const
    {
        // The returned reader owns this copy, so it can outlive the bundle and does not see later
        // edits to it.
        QHash<QString, QByteArray> all = files;
        // manifestText wins when set; otherwise the manifest is serialised now, with the case's
        // edits in it.
        all.insert(MembershipPurchaseLegalDocuments::kManifestAsset,
            manifestText ? *manifestText : QByteArray::fromStdString(manifest.dump()));
        return [all](const QString &path) -> std::optional<QByteArray> {
            return all.contains(path) ? std::optional(all.value(path)) : std::nullopt;
        };
    }
};

// Gives an empty string when the bundle verifies, the message of a Legal format error, or "other"
// for a different ClientError. Exceptions of other types pass through and fail the test.
QString legalLoadFailure(const LegalBundle &bundle)
{
    try {
        (void)MembershipPurchaseLegalDocuments::verify(bundle.reader());
        return {};
    } catch (const ClientError &error) {
        return error.is(ClientError::Domain::Legal, ClientError::Kind::Format) ? error.message() : QStringLiteral("other");
    }
}

TEST(MembershipPurchaseLegalDocumentsTest, VerifiesBothDocumentsAgainstTheManifest)
{
    const LegalBundle bundle;
    const MembershipPurchaseLegalDocuments documents = MembershipPurchaseLegalDocuments::verify(bundle.reader());
    ASSERT_EQ(documents.versions().size(), 2);
    EXPECT_EQ(documents.versions()[0], (std::pair { QStringLiteral("terms"), QStringLiteral("t-1") }));
    EXPECT_EQ(documents.versions()[1], (std::pair { QStringLiteral("privacy"), QStringLiteral("p-1") }));
    EXPECT_EQ(documents.html(MembershipPurchaseLegalType::privacy), QStringLiteral("<p>会员隐私政策</p>"));

    struct Case {
        const char *name;
        std::function<void(LegalBundle &)> edit;
        const char *failure;
    };
    // Each case breaks one rule of a valid bundle. An unknown type has its own message, while a
    // repeated type, an untrimmed revision, a bad path and a badly written digest share the
    // binding message.
    const std::vector<Case> cases = {
        { "manifest not JSON", [](LegalBundle &b) { b.manifestText = QByteArray("{\"schema_version\": 1,"); },
            "Invalid purchase legal manifest" },
        { "three documents", [](LegalBundle &b) { b.manifest["documents"].push_back(b.manifest["documents"][0]); },
            "Invalid purchase legal manifest" },
        { "schema 2", [](LegalBundle &b) { b.manifest["schema_version"] = 2; }, "Invalid purchase legal manifest" },
        { "entry not an object", [](LegalBundle &b) { b.manifest["documents"][1] = "privacy"; },
            "Invalid purchase legal document" },
        { "unknown type", [](LegalBundle &b) { b.manifest["documents"][1]["type"] = "refund"; },
            "Unknown purchase legal document" },
        { "terms twice", [](LegalBundle &b) { b.manifest["documents"][1]["type"] = "terms"; },
            "Invalid purchase legal binding" },
        { "revision with a trailing space", [](LegalBundle &b) { b.manifest["documents"][0]["revision"] = "t-1 "; },
            "Invalid purchase legal binding" },
        { "asset outside the legal folders",
            [](LegalBundle &b) { b.manifest["documents"][0]["asset"] = "assets/images/terms.html"; },
            "Invalid purchase legal binding" },
        { "asset not html",
            [](LegalBundle &b) { b.manifest["documents"][0]["asset"] = "assets/legal/membership/terms.txt"; },
            "Invalid purchase legal binding" },
        { "digest in capitals",
            [](LegalBundle &b) {
                // The value is still the right digest; only its spelling in capitals makes it
                // invalid.
                b.manifest["documents"][0]["sha256"] = documentSha256Hex(b.files[kTermsAsset]).toUpper().toStdString();
            },
            "Invalid purchase legal binding" },
        { "digest of other bytes", [](LegalBundle &b) { b.files[kTermsAsset] = "<p>changed</p>"; },
            "Purchase legal integrity failure" },
        { "white space only",
            [](LegalBundle &b) {
                b.files[kTermsAsset] = " \n\t ";
                // The digest is renewed for the blank bytes, otherwise the integrity check would
                // fail and the empty-document rule would not be reached.
                b.manifest["documents"][0]["sha256"] = documentSha256Hex(b.files[kTermsAsset]).toStdString();
            },
            "Empty purchase legal document" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh bundle in each round keeps one case's edit out of the next.
        LegalBundle changed;
        c.edit(changed);
        EXPECT_EQ(legalLoadFailure(changed), QString::fromUtf8(c.failure));
    }
}

TEST(MembershipPurchaseLegalDocumentsTest, TheShippedDocumentsVerify)
{
    // No reader is passed, so load() finds the files itself. A shipped page changed without its
    // digest in the manifest makes this fail.
    const MembershipPurchaseLegalDocuments documents = testsupport::runTask(MembershipPurchaseLegalDocuments::load());
    EXPECT_EQ(documents.versions().size(), 2);
    EXPECT_FALSE(documents.html(MembershipPurchaseLegalType::terms).trimmed().isEmpty());
}

// Stands in for the desktop launcher. The address is recorded before the answer is returned, so
// refused launches are counted as well.
class RecordingLauncher final : public ExternalUrlLauncher {
public:
    bool answer = true;
    QList<QUrl> opened;
    bool launch(const QUrl &url) override
    {
        opened.append(url);
        return answer;
    }
};

TEST(MembershipLegalLinkOpenerTest, OpensTheStorePagesInTheBrowserAndSaysWhenItCannot)
{
    auto launcher = std::make_shared<RecordingLauncher>();
    const MembershipLegalLinkOpener opener(launcher);
    EXPECT_TRUE(opener.open(MembershipLegalLink::appleEula));
    // The opener shares this launcher, so the changed answer applies to its next open().
    launcher->answer = false;
    EXPECT_FALSE(opener.open(MembershipLegalLink::cancelSubscription));
    ASSERT_EQ(launcher->opened.size(), 2);
    EXPECT_EQ(launcher->opened[0].scheme(), QStringLiteral("https"));
    // The user must be told that a page which failed to open does not mean the subscription has
    // been cancelled.
    EXPECT_TRUE(MembershipLegalLinkOpener::failureText(MembershipLegalLink::cancelSubscription).contains(u"不代表已经取消订阅"));
}

} // namespace
