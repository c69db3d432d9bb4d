/*
 * Tests the decoding of a legal release, which names the documents a user agrees to and the
 * purposes consent is asked for, and the checks made on a decoded one. A good release is loaded
 * from a fixture, changed by a small function and decoded, and the outcome is either a binding or
 * a format error with an exact message. Because decoding stops at the first broken rule, the tests
 * fix the order of the rules as well as their wording. The remaining tests cover the match with
 * the running application, the document digests and the comparison of two releases for one consent
 * scope.
 */
#include "models/legal/legal_release_binding.h"
#include "utils/client_error.h"

#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The fixture is a release as a remote manifest or the shipped asset carries it; like every caller, the tests
// set "platform" and "channel" before decoding.
Json releaseJson()
{
    // The file is read and parsed once, on the first call. If that throws, the static stays
    // uninitialised and the next call tries again.
    static const Json base = [] {
        QFile file(QStringLiteral(LEGAL_FIXTURES_DIR "/release.json"));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("fixture missing");
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.begin(), bytes.end());
    }();
    // The caller gets a copy, so a test can change it without affecting the base or the tests that
    // follow.
    Json release = base;
    // The fixture test for the identity relies on these two values: it matches prod and windows.
    release["platform"] = "windows";
    release["channel"] = "prod";
    return release;
}

// The message of the format error the object fails with, or "decoded" when it passes.
std::string outcome(const Json &object)
{
    // Only the client error is caught. An exception of another type, such as one from the JSON
    // library, leaves this function and fails the test, so decoding has to turn bad input into its
    // own error.
    try {
        (void)LegalReleaseBinding::fromJson(object);
        return "decoded";
    } catch (const ClientError &error) {
        // The kind of error is checked here once for all rows, since the callers compare just the
        // message.
        EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
        return error.what();
    }
}

using Mutation = std::function<void(Json &)>;

// The function breaks a release that is otherwise valid, and the message must match exactly.
struct FailureCase {
    const char *name;
    Mutation mutate;
    const char *message;
};

// Gives an entry that is well formed by itself. This matters for the rows on count and type: with
// a bad digest or path the error about the reference would be reported in place of the one about
// incomplete documents.
Json document(const char *type, const char *revision, const char *asset)
{
    return Json{{"type", type},
                {"revision", revision},
                {"sha256", "2b72811d5f06762fb4a13593977a2c4f1f709ecaa4ffec391f6767dd8f51450f"},
                {"asset", asset}};
}

// Rows with two faults show which rule is applied first. The release with schema 2 also has an
// unknown environment and still fails as unapproved; the one without a client release id also has
// a padded environment, and the id is the one reported. Texts with a space or byte order mark at
// the ends are refused, not trimmed. Legal versions run from 1 to 2147483647, so 2147483648 is one
// too many. When rules are added or moved, these rows show whether callers would see a different
// message.
const FailureCase kFailures[] = {
    // The approval gate comes first, whatever else is wrong.
    {"schema 2", [](Json &r) { r["schema_version"] = 2; r["environment"] = "staging"; }, "Unapproved legal release"},
    {"schema as text", [](Json &r) { r["schema_version"] = "1"; }, "Unapproved legal release"},
    {"schema missing", [](Json &r) { r.erase("schema_version"); }, "Unapproved legal release"},
    {"draft", [](Json &r) { r["status"] = "draft"; }, "Unapproved legal release"},
    // Texts, in the order they are read.
    {"first missing text wins", [](Json &r) { r.erase("client_release_id"); r["environment"] = " prod"; },
     "Missing or invalid client_release_id"},
    {"environment with leading space", [](Json &r) { r["environment"] = " prod"; },
     "Missing or invalid environment"},
    {"empty change summary", [](Json &r) { r["change_summary"] = ""; }, "Missing or invalid change_summary"},
    {"change summary of ideographic spaces", [](Json &r) { r["change_summary"] = "\u3000\u3000"; },
     "Missing or invalid change_summary"},
    {"release id with trailing BOM", [](Json &r) { r["legal_release_id"] = "legal-1\xEF\xBB\xBF"; },
     "Missing or invalid legal_release_id"},
    {"consent set not a string", [](Json &r) { r["required_consent_set"] = 1; },
     "Missing or invalid required_consent_set"},
    {"channel not set by caller", [](Json &r) { r.erase("channel"); }, "Missing or invalid channel"},
    {"unknown environment", [](Json &r) { r["environment"] = "staging"; }, "Invalid legal release identity"},
    {"unknown platform", [](Json &r) { r["platform"] = "linux"; }, "Invalid legal release identity"},
    {"unparsable effective date", [](Json &r) { r["effective_at"] = "soon"; }, "Invalid legal release identity"},
    {"impossible effective date", [](Json &r) { r["effective_at"] = "2025-02-30T00:00:00Z"; },
     "Invalid legal release identity"},
    // Legal version.
    {"legal version 0", [](Json &r) { r["legal_version"] = 0; }, "Invalid unified legal version"},
    {"legal version negative", [](Json &r) { r["legal_version"] = -1; }, "Invalid unified legal version"},
    {"legal version 2^31", [](Json &r) { r["legal_version"] = Json::parse("2147483648"); },
     "Invalid unified legal version"},
    {"legal version fraction", [](Json &r) { r["legal_version"] = Json::parse("3.5"); },
     "Invalid unified legal version"},
    {"legal version 3.0", [](Json &r) { r["legal_version"] = Json::parse("3.0"); },
     "Invalid unified legal version"},
    {"legal version as text", [](Json &r) { r["legal_version"] = "3"; }, "Invalid unified legal version"},
    {"legal version from remote update", [](Json &r) { r.erase("legal_version"); r["remote_update"]["legal_version"] = "4"; },
     "Invalid unified legal version"},
    // Optional texts.
    {"null app version", [](Json &r) { r["app_version"] = nullptr; }, "Missing or invalid app_version"},
    {"numeric build id", [](Json &r) { r["build_id"] = 7; }, "Missing or invalid build_id"},
    {"blank effective notice", [](Json &r) { r["effective_notice"] = " "; }, "Missing or invalid effective_notice"},
    // Documents.
    {"documents missing", [](Json &r) { r.erase("documents"); }, "Missing documents"},
    {"documents not a list", [](Json &r) { r["documents"] = Json::object(); }, "Missing documents"},
    {"document not an object", [](Json &r) { r["documents"].push_back("privacy_policy"); },
     "Invalid documents entry"},
    {"document without revision", [](Json &r) { r["documents"][0].erase("revision"); },
     "Missing or invalid revision"},
    {"upper-case digest",
     [](Json &r) { r["documents"][0]["sha256"] = "C2C1DB83D22F03A75ED0CA31D1ABC8D03BE4FD229F519EDCF3DE7210098B6F1D"; },
     "Invalid document reference"},
    {"digest followed by a newline",
     [](Json &r) { r["documents"][0]["sha256"] = "c2c1db83d22f03a75ed0ca31d1abc8d03be4fd229f519edcf3de7210098b6f1d\nx"; },
     "Invalid document reference"},
    {"short digest", [](Json &r) { r["documents"][0]["sha256"] = "c2c1db83"; }, "Invalid document reference"},
    {"digest with a letter past f",
     [](Json &r) { r["documents"][0]["sha256"] = "g2c1db83d22f03a75ed0ca31d1abc8d03be4fd229f519edcf3de7210098b6f1d"; },
     "Invalid document reference"},
    {"asset with no name", [](Json &r) { r["documents"][0]["asset"] = "assets/legal/releases/.html"; },
     "Invalid document reference"},
    {"asset in a folder of its own",
     [](Json &r) { r["documents"][0]["asset"] = "assets/legal/releases/old/terms-1.html"; },
     "Invalid document reference"},
    {"htm asset", [](Json &r) { r["documents"][0]["asset"] = "assets/legal/releases/user-agreement.htm"; },
     "Invalid document reference"},
    {"asset outside the releases folder",
     [](Json &r) { r["documents"][0]["asset"] = "assets/legal/releases/../secrets.html"; },
     "Invalid document reference"},
    {"three documents",
     [](Json &r) { r["documents"].push_back(document("terms", "terms-1", "assets/legal/releases/terms-1.html")); },
     "Incomplete legal documents"},
    {"terms instead of privacy policy",
     [](Json &r) { r["documents"][1] = document("terms", "terms-1", "assets/legal/releases/terms-1.html"); },
     "Incomplete legal documents"},
    {"one document", [](Json &r) { r["documents"].erase(1); }, "Incomplete legal documents"},
    {"duplicate type",
     [](Json &r) { r["documents"][1]["type"] = "user_agreement"; }, "Duplicate legal document"},
    // Purposes.
    {"purposes missing", [](Json &r) { r.erase("purposes"); }, "Missing purposes"},
    {"purpose not an object", [](Json &r) { r["purposes"][1] = "contact_match"; }, "Invalid purposes entry"},
    {"purpose without id", [](Json &r) { r["purposes"][1].erase("id"); }, "Missing or invalid id"},
    {"repeated purpose", [](Json &r) { r["purposes"][2]["id"] = "contact_match"; }, "Invalid legal purpose"},
    {"required as text", [](Json &r) { r["purposes"][0]["required"] = "true"; }, "Invalid legal purpose"},
    {"required as number", [](Json &r) { r["purposes"][0]["required"] = 1; }, "Invalid legal purpose"},
    {"purpose without revision", [](Json &r) { r["purposes"][0].erase("revision"); },
     "Missing or invalid revision"},
    {"all purposes optional", [](Json &r) { r["purposes"][0]["required"] = false; },
     "Missing bootstrap requirement"},
    {"no purposes", [](Json &r) { r["purposes"] = Json::array(); }, "Missing bootstrap requirement"},
};

TEST(LegalReleaseBindingTest, RefusesEachBrokenRuleWithItsMessage)
{
    // The failing row is shown by its name, as several rows share one message.
    for (const auto &failure : kFailures) {
        SCOPED_TRACE(failure.name);
        // Each row starts from a fresh release, so the change made by one can't cause the failure
        // of the next.
        Json release = releaseJson();
        failure.mutate(release);
        EXPECT_EQ(outcome(release), failure.message);
    }
}

TEST(LegalReleaseBindingTest, DecodesTextsDocumentsAndPurposesInOrder)
{
    Json json = releaseJson();
    // Adds two of the optional texts and leaves out the app version, so that both cases show in
    // the list of keys below.
    json["build_id"] = "build-7";
    json["effective_notice"] = "自 2025 年 3 月 1 日起生效";
    const auto release = LegalReleaseBinding::fromJson(json);

    // The list holds the texts in the order they are read, with the required ones before the
    // optional ones. An absent optional text has no entry, which is why the app version is missing
    // between the legal version and the build id.
    QStringList keys;
    for (const auto &[key, value] : release.texts())
        keys.append(key);
    EXPECT_EQ(keys, QStringList({"client_release_id", "environment", "platform", "channel", "legal_release_id",
                                 "required_consent_set", "effective_at", "change_summary", "legal_version",
                                 "build_id", "effective_notice"}));
    EXPECT_EQ(release.environment(), "prod");
    EXPECT_EQ(release.consentSet(), "bootstrap-20250301");
    EXPECT_EQ(release.releaseId(), "legal-20250301");
    EXPECT_EQ(release.clientReleaseId(), "marovane-desktop-1.0.0");
    EXPECT_EQ(release.effectiveNotice(), QStringLiteral("自 2025 年 3 月 1 日起生效"));
    EXPECT_EQ(release.text("app_version"), std::nullopt);
    // The top-level version wins over the one of "remote_update".
    EXPECT_EQ(release.legalVersion(), 3);
    // This is midnight on 1 March at eight hours ahead of UTC, the day that the ids and the notice
    // name, so the UTC date is one day earlier.
    EXPECT_EQ(release.effectiveAt(), QDateTime(QDate(2025, 2, 28), QTime(16, 0), QTimeZone::utc()));

    // Documents and purposes keep the order of the JSON, so they can be read by index as well as
    // looked up by type, asset path or id.
    ASSERT_EQ(release.documents().size(), 2);
    EXPECT_EQ(release.documents()[0].type(), "user_agreement");
    EXPECT_EQ(release.documents()[1].type(), "privacy_policy");
    EXPECT_EQ(release.document("privacy_policy")->asset(), "assets/legal/releases/privacy-policy-20250301.html");
    EXPECT_EQ(release.documentForAsset("assets/legal/releases/user-agreement-20250301.html")->revision(),
              "user-agreement-20250301");
    ASSERT_EQ(release.purposes().size(), 3);
    EXPECT_TRUE(release.purpose("bootstrap")->required());
    EXPECT_FALSE(release.purpose("contact_match")->required());
}

TEST(LegalReleaseBindingTest, LegalVersionBoundsAndFallback)
{
    // The version is available as a number and as one of the texts, and the two must agree, also
    // when there is none.
    struct Case {
        const char *name;
        Mutation mutate;
        std::optional<int> version;
        std::optional<QString> text;
    };
    // The version of the remote update is used when the top-level one is absent or null; the null
    // row gives 9, the value the fixture has there. A top-level value that is present but wrong,
    // such as 0 or a text, is refused and does not fall back, as the failure rows show. A remote
    // update that is not an object counts as having no version, and the release still decodes.
    const Case cases[] = {
        {"one", [](Json &r) { r["legal_version"] = 1; }, 1, QStringLiteral("1")},
        {"largest", [](Json &r) { r["legal_version"] = Json::parse("2147483647"); }, 2147483647,
         QStringLiteral("2147483647")},
        {"from remote update", [](Json &r) { r.erase("legal_version"); r["remote_update"] = {{"legal_version", 4}}; },
         4, QStringLiteral("4")},
        {"null falls back", [](Json &r) { r["legal_version"] = nullptr; }, 9, QStringLiteral("9")},
        {"none at all", [](Json &r) { r.erase("legal_version"); r.erase("remote_update"); }, std::nullopt,
         std::nullopt},
        {"remote update not an object", [](Json &r) { r.erase("legal_version"); r["remote_update"] = 4; },
         std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json json = releaseJson();
        c.mutate(json);
        const auto release = LegalReleaseBinding::fromJson(json);
        EXPECT_EQ(release.legalVersion(), c.version);
        EXPECT_EQ(release.text("legal_version"), c.text);
    }
}

TEST(LegalReleaseBindingTest, SchemaVersionOneMayBeWrittenAsOnePointZero)
{
    Json json = releaseJson();
    // The number is parsed from text so that it stays a fraction type in the JSON. The schema
    // version accepts it by value, whereas a legal version of 3.0 is refused.
    json["schema_version"] = Json::parse("1.0");
    EXPECT_EQ(outcome(json), "decoded");
}

TEST(LegalReleaseBindingTest, IdentityMustMatchThisApplication)
{
    const auto release = LegalReleaseBinding::fromJson(releaseJson());
    EXPECT_NO_THROW(release.validateIdentity("prod", "windows"));

    // Turns the check into a text, so that a call that does not throw shows up as matched in the
    // failed comparison.
    const auto mismatch = [](const LegalReleaseBinding &r, const char *channel, const char *platform) {
        try {
            r.validateIdentity(channel, platform);
        } catch (const ClientError &error) {
            EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
            return std::string(error.what());
        }
        return std::string("matched");
    };
    EXPECT_EQ(mismatch(release, "beta", "windows"), "Legal release does not match this application");
    EXPECT_EQ(mismatch(release, "prod", "macos"), "Legal release does not match this application");
    Json test = releaseJson();
    // A test release decodes without error, as this environment is a known one. The channel is
    // still prod, so the mismatch comes from the environment, which has to fit the application as
    // well.
    test["environment"] = "test";
    EXPECT_EQ(mismatch(LegalReleaseBinding::fromJson(test), "prod", "windows"),
              "Legal release does not match this application");
}

TEST(LegalReleaseBindingTest, VerifiesDocumentBytesAgainstTheirDigest)
{
    const auto release = LegalReleaseBinding::fromJson(releaseJson());
    // The digest is taken over the exact bytes, and the fixture's digests belong to these two
    // short texts.
    EXPECT_NO_THROW(release.verifyDocument("user_agreement", "user agreement"));
    EXPECT_NO_THROW(release.verifyDocument("privacy_policy", "privacy policy"));

    // One extra space, the content of the other document and a type the release does not have are
    // all refused. They share one message, so a caller can't tell an unknown type from changed
    // content.
    for (const auto &[type, bytes] : {std::pair{"user_agreement", "user agreement "},
                                      std::pair{"user_agreement", "privacy policy"},
                                      std::pair{"terms", "user agreement"}}) {
        SCOPED_TRACE(std::string(type) + " / " + bytes);
        try {
            release.verifyDocument(type, bytes);
            // Reached only if the check returns normally; without it a missing error would let the
            // test pass.
            ADD_FAILURE() << "verified";
        } catch (const ClientError &error) {
            EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
            EXPECT_STREQ(error.what(), "Legal document integrity failure");
        }
    }
}

TEST(LegalReleaseBindingTest, SameConsentComparesWhatTheScopeCoversOnly)
{
    // One change is judged for two scopes, because it may call for new consent in one and leave
    // the other as it was.
    struct Case {
        const char *name;
        Mutation mutateOther;
        bool sameForBootstrap;
        bool sameForContactMatch;
    };
    // The environment and the document digests count for both scopes, while release id, summary
    // and document revision count for neither. Contact match looks at its own purpose only.
    // Bootstrap looks at the required purposes as a group: making the third purpose required
    // changes it, but dropping the optional contact match does not. So if just a document's
    // revision differs and its digest is the same, the consent already given still holds.
    const Case cases[] = {
        {"identical", [](Json &) {}, true, true},
        {"other legal release id and summary", [](Json &r) { r["legal_release_id"] = "legal-2"; r["change_summary"] = "新"; },
         true, true},
        {"document revision only", [](Json &r) { r["documents"][0]["revision"] = "user-agreement-2"; }, true, true},
        {"bootstrap revision", [](Json &r) { r["purposes"][0]["revision"] = "bootstrap-2"; }, false, true},
        {"contact match revision", [](Json &r) { r["purposes"][1]["revision"] = "contact-match-2"; }, true, false},
        {"document digest",
         [](Json &r) { r["documents"][1]["sha256"] = "c2c1db83d22f03a75ed0ca31d1abc8d03be4fd229f519edcf3de7210098b6f1d"; },
         false, false},
        {"optional purpose now required", [](Json &r) { r["purposes"][2]["required"] = true; }, false, true},
        {"contact match dropped", [](Json &r) { r["purposes"].erase(1); }, true, false},
        {"other environment", [](Json &r) { r["environment"] = "test"; }, false, false},
    };
    const auto release = LegalReleaseBinding::fromJson(releaseJson());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Json json = releaseJson();
        c.mutateOther(json);
        const auto other = LegalReleaseBinding::fromJson(json);
        EXPECT_EQ(release.sameConsentAs(other, "bootstrap"), c.sameForBootstrap);
        EXPECT_EQ(release.sameConsentAs(other, "contact_match"), c.sameForContactMatch);
    }
    // A scope the release does not have is not the same even when a release is compared with
    // itself, so two missing purposes do not pass as equal.
    EXPECT_FALSE(release.sameConsentAs(release, "unknown_scope"));
}

} // namespace
