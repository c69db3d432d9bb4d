/*
 * Checks how consent is bound to a legal release through a fingerprint over its environment,
 * consent set, documents and required purposes. Accepting stores the fingerprint under a key for
 * the environment, and reading compares the stored value with that of the release at hand, once
 * the document files have matched their digests. Stores in one test often share the same
 * preferences, so a second store plays the part of a later start or a later release.
 */
#include "services/legal/bound_privacy_consent_store.h"

#include "consent_fixture.h"
#include "support/client_error_expect.h"
#include "support/uuid_v4.h"
#include "utils/client_error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

using consentfixture::Assets;
using consentfixture::Preferences;
using consentfixture::sha256Hex;

// The store works on the caller's preferences and not on a copy, so tests can inspect what was
// written; the preferences must outlive the store.
BoundPrivacyConsentStore storeFor(const Json &json, Preferences &preferences, const Assets &assets)
{
    return BoundPrivacyConsentStore(LegalReleaseBinding::fromJson(json), preferences.access(), assets.reader());
}

QString fingerprintOf(const Json &json)
{
    return BoundPrivacyConsentStore::fingerprintOf(LegalReleaseBinding::fromJson(json));
}

// Every object with its keys in reverse order, at any depth.
Json reversedKeys(const Json &value)
{
    // Arrays keep the order of their elements, and only the objects inside them are turned round.
    // The test reverses the lists itself.
    if (value.is_array()) {
        Json list = Json::array();
        for (const Json &element : value)
            list.push_back(reversedKeys(element));
        return list;
    }
    if (!value.is_object())
        return value;
    Json object = Json::object();
    const auto items = value.items();
    std::vector<std::pair<std::string, Json>> entries;
    for (const auto &item : items)
        entries.emplace_back(item.key(), item.value());
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        object[entry->first] = reversedKeys(entry->second);
    return object;
}

TEST(BoundPrivacyConsentStoreTest, FingerprintHashesTheCompactIdentityText)
{
    const Assets assets;
    Json json = assets.releaseJson();
    // A quotation mark, a reverse solidus, control characters, "/" and non-ASCII text exercise the escaping;
    // a purpose outside the BMP sorts by UTF-16 units (before U+FF21), not by code point.
    json["required_consent_set"] = "同意/v1\"\\\x01\x08x";
    // 😀 begins with the UTF-16 unit D83D, which is below FF21, so it sorts before Ａ; by code point
    // 1F600 it would come last. contact_match is not required and drops out of the text.
    json["purposes"] = Json::array({{{"id", "\xEF\xBC\xA1"}, {"revision", "fw-1"}, {"required", true}},
                                    {{"id", "contact_match"}, {"revision", "c-1"}, {"required", false}},
                                    {{"id", "\xF0\x9F\x98\x80"}, {"revision", "e-1"}, {"required", true}},
                                    {{"id", "bootstrap"}, {"revision", "b-1"}, {"required", true}}});
    const QString ua = sha256Hex(assets.files.value("assets/legal/releases/ua-1.html"));
    const QString pp = sha256Hex(assets.files.value("assets/legal/releases/pp-1.html"));
    const QString expected = QStringLiteral("{\"environment\":\"prod\",\"consent_set\":\"同意/v1\\\"\\\\\\u0001\\bx\","
                                            "\"documents\":[[\"privacy_policy\",\"pp-1\",\"%1\"],"
                                            "[\"user_agreement\",\"ua-1\",\"%2\"]],"
                                            "\"required_purposes\":[[\"bootstrap\",\"b-1\"],[\"😀\",\"e-1\"],"
                                            "[\"Ａ\",\"fw-1\"]]}")
                                 .arg(pp, ua);
    EXPECT_EQ(fingerprintOf(json), sha256Hex(expected.toUtf8()));
}

TEST(BoundPrivacyConsentStoreTest, FingerprintIgnoresInputOrderButNotWhatWasAgreedTo)
{
    const Assets assets;
    const Json base = assets.releaseJson();
    const QString fingerprint = fingerprintOf(base);
    // \z matches only at the very end, whereas $ would also allow a trailing line feed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[a-f0-9]{64}\\z")).match(fingerprint).hasMatch());

    Json reordered = reversedKeys(base);
    std::reverse(reordered["documents"].begin(), reordered["documents"].end());
    std::reverse(reordered["purposes"].begin(), reordered["purposes"].end());
    EXPECT_EQ(fingerprintOf(reordered), fingerprint);

    struct Case {
        const char *name;
        std::function<void(Json &)> mutate;
        // True where the user would have to agree again, since a stored fingerprint no longer
        // matches.
        bool changes;
    };
    // The indexes rely on the fixture's order: purposes[0] is a required purpose and purposes[1]
    // an optional one. Making the optional one required changes the fingerprint, while a new
    // revision of it does not.
    const Case cases[] = {
        {"document digest", [](Json &r) { r["documents"][0]["sha256"] = std::string(64, 'a'); }, true},
        {"document revision", [](Json &r) { r["documents"][1]["revision"] = "pp-2"; }, true},
        {"consent set", [](Json &r) { r["required_consent_set"] = "bootstrap-v2"; }, true},
        {"environment", [](Json &r) { r["environment"] = "test"; }, true},
        {"required purpose revision", [](Json &r) { r["purposes"][0]["revision"] = "b-2"; }, true},
        {"optional purpose made required", [](Json &r) { r["purposes"][1]["required"] = true; }, true},
        {"optional purpose revision", [](Json &r) { r["purposes"][1]["revision"] = "c-2"; }, false},
        {"optional purpose added",
         [](Json &r) { r["purposes"].push_back({{"id", "diagnostic_feedback"}, {"revision", "d-1"}, {"required", false}}); },
         false},
        {"release id, summary and version", [](Json &r) {
             r["legal_release_id"] = "legal-2";
             r["change_summary"] = "又更新了。";
             r["legal_version"] = 2;
         }, false},
        {"document asset", [](Json &r) { r["documents"][0]["asset"] = "assets/legal/releases/other.html"; }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so changes do not add up.
        Json changed = base;
        c.mutate(changed);
        EXPECT_EQ(fingerprintOf(changed) != fingerprint, c.changes);
    }
}

TEST(BoundPrivacyConsentStoreTest, AcceptStoresTheFingerprintPerEnvironment)
{
    const Assets assets;
    Preferences preferences;
    const auto prod = storeFor(assets.releaseJson(), preferences, assets);
    Json testJson = assets.releaseJson();
    testJson["environment"] = "test";
    const auto test = storeFor(testJson, preferences, assets);
    EXPECT_EQ(prod.key(), "privacy_bound_consent_prod");
    EXPECT_EQ(test.key(), "privacy_bound_consent_test");

    EXPECT_FALSE(prod.readAccepted());
    prod.accept();
    EXPECT_EQ(preferences.texts.value("privacy_bound_consent_prod"), prod.fingerprint());
    EXPECT_TRUE(prod.readAccepted());
    // Both stores share the same preferences, so only the key with the environment name keeps
    // consent for prod from counting for test.
    EXPECT_FALSE(test.readAccepted());

    test.accept();
    EXPECT_TRUE(test.readAccepted());
    EXPECT_TRUE(prod.readAccepted());
    EXPECT_EQ(preferences.texts.size(), 2);
}

TEST(BoundPrivacyConsentStoreTest, ConsentSurvivesOnlyChangesOutsideTheFingerprint)
{
    const Assets assets;
    Preferences preferences;
    // This store is gone at once; what the later ones see comes from the preferences alone.
    storeFor(assets.releaseJson(), preferences, assets).accept();

    Json optionalAdded = assets.releaseJson();
    optionalAdded["purposes"].push_back({{"id", "diagnostic_feedback"}, {"revision", "d-1"}, {"required", false}});
    EXPECT_TRUE(storeFor(optionalAdded, preferences, assets).readAccepted());

    Json newConsentSet = assets.releaseJson();
    newConsentSet["required_consent_set"] = "bootstrap-v2";
    EXPECT_FALSE(storeFor(newConsentSet, preferences, assets).readAccepted());

    // This release is built from the edited files, so its digests match and the integrity check
    // passes. Consent ends because the new digest changes the fingerprint, and the answer is
    // false, not an error.
    Assets edited = assets;
    edited.files["assets/legal/releases/pp-1.html"] = "<html><head></head>新的隐私政策</html>";
    EXPECT_FALSE(storeFor(edited.releaseJson(), preferences, edited).readAccepted());
}

TEST(BoundPrivacyConsentStoreTest, AStoreThatLosesTheWriteFailsAccept)
{
    const Assets assets;
    Preferences refusing;
    refusing.failWrites = true;
    const auto refused = storeFor(assets.releaseJson(), refusing, assets);
    EXPECT_EQ(
        testsupport::clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State, [&] { refused.accept(); }),
        "Consent write failed");

    // Here the write succeeds, but another value is kept. accept has to read the value back to
    // notice, and it fails with a different message than for a refused write.
    Preferences forgetful;
    forgetful.keepsInstead = QStringLiteral("something else");
    const auto forgotten = storeFor(assets.releaseJson(), forgetful, assets);
    EXPECT_EQ(
        testsupport::clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State, [&] { forgotten.accept(); }),
        "Privacy choice was not persisted");
    EXPECT_FALSE(forgotten.readAccepted());
}

TEST(BoundPrivacyConsentStoreTest, EditedOrMissingDocumentsStopEveryConsentOperation)
{
    const Assets assets;
    const Json json = assets.releaseJson();
    Preferences preferences;
    // A valid consent is stored first, so the failures below cannot come from a missing one.
    storeFor(json, preferences, assets).accept();
    const int writes = preferences.writes;

    Assets edited = assets;
    // The release still has the digest of the unedited file, so one added space is enough to break
    // the match.
    edited.files["assets/legal/releases/ua-1.html"].append(' ');
    const auto tampered = storeFor(json, preferences, edited);
    for (const auto &[name, action] : std::initializer_list<std::pair<const char *, std::function<void()>>>{
             {"verifyAssets", [&] { tampered.verifyAssets(); }},
             {"accept", [&] { tampered.accept(); }},
             {"readAccepted", [&] { (void)tampered.readAccepted(); }}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(testsupport::clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::Format, action),
            "Legal document integrity failure");
    }
    // The count is unchanged, so accept checks the documents before it writes anything.
    EXPECT_EQ(preferences.writes, writes);

    // A missing file fails with kind State, an altered one with kind Format, so callers can tell
    // them apart.
    Assets missing = assets;
    missing.files.remove("assets/legal/releases/pp-1.html");
    const auto incomplete = storeFor(json, preferences, missing);
    EXPECT_EQ(testsupport::clientFailureOf(
                  ClientError::Domain::Legal, ClientError::Kind::State, [&] { (void)incomplete.readAccepted(); }),
        "Legal asset missing");
}

TEST(BoundPrivacyConsentStoreTest, PreviousConsentCountsAnyFingerprintOrTheLegacyMarker)
{
    const Assets assets;
    struct Case {
        const char *name;
        std::function<void(Preferences &)> arrange;
        bool previous;
    };
    // A stored value counts as earlier consent if it has the form of a fingerprint, 64 lower-case
    // hex digits, whatever release it belongs to: 64 zeros pass, 64 capital A do not. The older
    // integer marker counts at 1 but not at 0.
    const Case cases[] = {
        {"first start", [](Preferences &) {}, false},
        {"older release's fingerprint",
         [](Preferences &p) { p.texts.insert("privacy_bound_consent_prod", QString(64, QLatin1Char('0'))); }, true},
        {"malformed value", [](Preferences &p) { p.texts.insert("privacy_bound_consent_prod", "accepted"); }, false},
        {"upper-case fingerprint",
         [](Preferences &p) { p.texts.insert("privacy_bound_consent_prod", QString(64, QLatin1Char('A'))); }, false},
        {"other environment only",
         [](Preferences &p) { p.texts.insert("privacy_bound_consent_test", QString(64, QLatin1Char('0'))); }, false},
        {"legacy marker 1", [](Preferences &p) { p.integers.insert("privacy_consent_version", 1); }, true},
        {"legacy marker 0", [](Preferences &p) { p.integers.insert("privacy_consent_version", 0); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Preferences preferences;
        c.arrange(preferences);
        const auto store = storeFor(assets.releaseJson(), preferences, assets);
        EXPECT_EQ(store.hasPreviousConsent(), c.previous);
        // Earlier consent never stands in for consent to the current release: all these cases
        // still read as not accepted.
        EXPECT_FALSE(store.readAccepted());
    }

    // The marker is present, but the access is made with false, and the store does not see it. It
    // answers no and does not fail.
    Preferences withoutIntegers;
    withoutIntegers.integers.insert("privacy_consent_version", 1);
    const BoundPrivacyConsentStore store(LegalReleaseBinding::fromJson(assets.releaseJson()),
                                         withoutIntegers.access(false), assets.reader());
    EXPECT_FALSE(store.hasPreviousConsent());
}

TEST(BoundPrivacyConsentStoreTest, EventIdIsCreatedOncePerRelease)
{
    const Assets assets;
    Preferences preferences;
    const auto store = storeFor(assets.releaseJson(), preferences, assets);
    const QString eventId = store.loadEventId();
    EXPECT_TRUE(testsupport::isUuidV4(eventId)) << eventId.toStdString();
    // The key contains the fingerprint, so a later store for the same release finds the same id,
    // and a release with another fingerprint gets its own.
    EXPECT_EQ(preferences.texts.value("legal_event_" + store.fingerprint()), eventId);
    EXPECT_EQ(storeFor(assets.releaseJson(), preferences, assets).loadEventId(), eventId);

    Json next = assets.releaseJson();
    next["required_consent_set"] = "bootstrap-v2";
    EXPECT_NE(storeFor(next, preferences, assets).loadEventId(), eventId);

    // An id that could not be saved must not be handed out, because the next start would create a
    // different one for the same release.
    Preferences refusing;
    refusing.failWrites = true;
    const auto refused = storeFor(assets.releaseJson(), refusing, assets);
    EXPECT_EQ(testsupport::clientFailureOf(
                  ClientError::Domain::Legal, ClientError::Kind::State, [&] { (void)refused.loadEventId(); }),
        "Consent event write failed");
}

} // namespace
