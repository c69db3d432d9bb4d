/*
 * Tests how a remote legal update is parsed against the shipped release, and what the parsed
 * object then reports. Most rules sit in a table: each row alters a fresh default update and names
 * the outcome, which updateOutcome reduces to one string. Separate tests cover the effective time,
 * the bootstrap scope, the slot, the fingerprint and the consent proof. Since the first failing
 * rule decides the outcome, rows that break two things at once pin the order of the checks.
 */
#include "models/legal/remote_legal_update.h"
#include "remote_legal_fixture.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace remotelegal;

namespace {

// "parsed", "none", or the message of the format error.
std::string updateOutcome(const Json &object, Instant now = kNow)
{
    try {
        // An empty result means the update is ignored without an error, which callers must be able
        // to tell from a format error.
        return RemoteLegalUpdate::parse(object, shipped(), now) ? "parsed" : "none";
    } catch (const ClientError &error) {
        // Checked here so that every row expecting a message also proves the error's domain and
        // kind. Exceptions of other types are not caught and fail the test.
        EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
        return error.what();
    }
}

struct Case {
    const char *name;
    // Edits the default update in place; the row named "as built" leaves it alone to show that the
    // starting point is accepted.
    std::function<void(Json &)> mutate;
    const char *expected;
};

// A row should break just the rule it names, or an earlier check may answer first with another
// message. The sequence rows show that the value must be an integer of at least 1: 3.0 is refused
// although it equals 3, because its JSON type is a float.
const Case kCases[] = {
    {"as built", [](Json &) {}, "parsed"},
    {"sequence 1", [](Json &u) { u["remote_update"]["sequence"] = 1; }, "parsed"},
    {"sequence 0", [](Json &u) { u["remote_update"]["sequence"] = 0; }, "Invalid remote legal update"},
    {"sequence 3.0", [](Json &u) { u["remote_update"]["sequence"] = 3.0; }, "Invalid remote legal update"},
    {"sequence text", [](Json &u) { u["remote_update"]["sequence"] = "3"; }, "Invalid remote legal update"},
    {"requires_consent text", [](Json &u) { u["remote_update"]["requires_consent"] = "true"; },
        "Invalid remote legal update"},
    {"unknown scope", [](Json &u) { u["remote_update"]["scope"] = "marketing"; }, "Invalid remote legal update"},
    {"remote_update missing", [](Json &u) { u.erase("remote_update"); }, "Invalid remote legal update"},
    {"client ids not a list", [](Json &u) { u["remote_update"]["client_release_ids"] = "desktop-1"; },
        "Invalid remote legal update"},
    // The platforms list is checked before the build filter.
    {"platforms not a list but other build",
        [](Json &u) {
            u["platforms"] = "windows";
            u["remote_update"]["client_release_ids"] = Json::array({"other"});
        },
        "Invalid remote legal update"},
    // Not for this build: ignored even when the release field is malformed.
    {"other build, broken release",
        [](Json &u) {
            u["remote_update"]["client_release_ids"] = Json::array({"other"});
            u.erase("documents");
        },
        "none"},
    {"other platform", [](Json &u) { u["platforms"] = Json::array({"macos"}); }, "none"},
    {"other environment", [](Json &u) { u["environment"] = "test"; }, "none"},
    {"release format error", [](Json &u) { u["change_summary"] = ""; }, "Missing or invalid change_summary"},
    {"no legal version",
        [](Json &u) {
            // The fixture writes the version inside remote_update; erasing the top-level key as
            // well has no effect when it is absent.
            u["remote_update"].erase("legal_version");
            u.erase("legal_version");
        },
        "Missing unified legal version"},
    {"future", [](Json &u) { u["effective_at"] = "2025-06-01T00:01:00Z"; }, "none"},
    {"asset names another revision",
        [](Json &u) { u["documents"][0]["asset"] = "assets/legal/releases/ua-other.html"; },
        "Invalid remote document path"},
    {"revision with a dot",
        [](Json &u) {
            u["documents"][0]["revision"] = "ua.2";
            // The asset follows the altered revision, so the path still matches and the dot in the
            // revision is what gets refused.
            u["documents"][0]["asset"] = "assets/legal/releases/ua.2.html";
        },
        "Invalid document reference"},
    {"contact scope required",
        [](Json &u) { u["purposes"][1]["required"] = true; }, "Unsupported purpose"},
    {"scope purpose missing",
        [](Json &u) { u["purposes"].erase(2); u["remote_update"]["scope"] = "diagnostic_feedback"; },
        "Unsupported purpose"},
};

class RemoteLegalUpdateParse : public testing::TestWithParam<Case> {
};

TEST_P(RemoteLegalUpdateParse, AppliesTheRulesInOrder)
{
    Json object = updateJson({});
    GetParam().mutate(object);
    EXPECT_EQ(updateOutcome(object), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteLegalUpdateParse, testing::ValuesIn(kCases),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores here, so "sequence 3.0" becomes
        // sequence_3_0. Names must also stay distinct after this replacement.
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(RemoteLegalUpdate, BecomesEffectiveOnceItsTimeHasCome)
{
    UpdateShape shape;
    shape.effectiveAt = QStringLiteral("2025-06-01T00:01:00Z");
    EXPECT_EQ(updateOutcome(updateJson(shape), kNow), "none");
    // Exactly the effective time, so this pins the bound as inclusive: an update applies at that
    // instant, not just after it.
    EXPECT_EQ(updateOutcome(updateJson(shape), kNow + std::chrono::minutes(1)), "parsed");
}

TEST(RemoteLegalUpdate, BootstrapNeedsARequiredBootstrapPurpose)
{
    UpdateShape shape;
    shape.scope = QStringLiteral("bootstrap");
    EXPECT_EQ(updateOutcome(updateJson(shape)), "parsed");
    Json optional = updateJson(shape);
    optional["purposes"][0]["required"] = false;
    optional["purposes"][1]["required"] = true; // still one required purpose, so the release itself is valid
    EXPECT_EQ(updateOutcome(optional), "Unsupported purpose");
}

TEST(RemoteLegalUpdate, KeepsTheObjectAsReceivedAndItsSlot)
{
    UpdateShape notice;
    notice.requiresConsent = false;
    const Json object = updateJson(notice);
    // Copied out of the optional, since the temporary returned by parse is gone after this
    // statement.
    const RemoteLegalUpdate parsed = *RemoteLegalUpdate::parse(object, shipped(), kNow);
    EXPECT_EQ(parsed.manifest(), object);
    // The parser needs a channel for the release but must not write it into the kept manifest,
    // which would change the object and its fingerprint.
    EXPECT_FALSE(parsed.manifest().contains("channel"));
    EXPECT_EQ(parsed.release().channel(), QStringLiteral("prod"));
    // An update that needs no consent takes the slot "notice" whatever its scope; otherwise the
    // slot is the scope itself, as the next check shows.
    EXPECT_EQ(parsed.slot(), QStringLiteral("notice"));
    EXPECT_EQ(update({}).slot(), QStringLiteral("contact_match"));
    EXPECT_EQ(parsed.legalVersion(), 2);
}

TEST(RemoteLegalUpdate, FingerprintIgnoresKeyOrderAtAnyDepthButNotValues)
{
    const Json object = updateJson({});
    Json reordered = Json::object();
    // Walking backwards reverses the top-level keys. The nested remote_update object is reversed
    // separately below, so sorting just the outer level would not be enough to pass.
    for (auto it = object.crbegin(); it != object.crend(); ++it)
        reordered[it.key()] = it.value();
    Json nested = Json::object();
    const Json &remote = object["remote_update"];
    for (auto it = remote.crbegin(); it != remote.crend(); ++it)
        nested[it.key()] = it.value();
    reordered["remote_update"] = nested;
    // Guards the test itself: if Json sorted its keys, both dumps would be equal and the
    // comparison below would prove nothing.
    ASSERT_NE(reordered.dump(), object.dump());
    EXPECT_EQ(RemoteLegalUpdate::fingerprintOf(reordered), RemoteLegalUpdate::fingerprintOf(object));
    EXPECT_EQ(update({}).fingerprint(), RemoteLegalUpdate::fingerprintOf(object));

    Json changed = object;
    changed["remote_update"]["sequence"] = 2;
    EXPECT_NE(RemoteLegalUpdate::fingerprintOf(changed), RemoteLegalUpdate::fingerprintOf(object));
    // Known digest of a small canonical text: {"a":[{"b":1,"c":"é"}],"z":3.0}.
    const Json small = Json::parse(R"({"z":3.0,"a":[{"c":"é","b":1}]})");
    // Pins the canonical form byte for byte: keys sorted at each level, no spaces, é kept as UTF-8
    // rather than escaped, and 3.0 not shortened to 3. A change to any of these alters the
    // fingerprint of an unchanged update.
    EXPECT_EQ(RemoteLegalUpdate::fingerprintOf(small), sha256Hex(QByteArray(R"({"a":[{"b":1,"c":"é"}],"z":3.0})")));
}

TEST(RemoteLegalUpdate, ProofListsTheUpdateDocumentsInOrder)
{
    const Json proof = update({}).proof(QStringLiteral("e-1"));
    // The release_id is the update's legal_release_id, legal-2 from the default revision tag, not
    // the shipped legal-1.
    const Json expected = {{"event_id", "e-1"}, {"release_id", "legal-2"}, {"environment", "prod"},
        {"accepted", true},
        {"documents",
            Json::array({{{"type", "user_agreement"}, {"revision", "ua-2"},
                             {"sha256", sha256Hex(remoteText(QStringLiteral("ua-2")).toUtf8()).toStdString()}},
                {{"type", "privacy_policy"}, {"revision", "pp-2"},
                    {"sha256", sha256Hex(remoteText(QStringLiteral("pp-2")).toUtf8()).toStdString()}}})}};
    // Compared as text: the key order counts in what the server receives.
    EXPECT_EQ(proof.dump(), expected.dump());
}

} // namespace
