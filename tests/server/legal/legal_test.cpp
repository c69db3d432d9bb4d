/*
 * Checks how the platform serves legal documents and records a user's consent to them. The release
 * file in the source tree is the reference: the pages served must have its digests, and a proof
 * naming its release id must be accepted. The other tests start from a valid proof from the test
 * support, change or repeat it, upload it and read the outcome from the answer code or the consent
 * history.
 */
#include "auth/account_test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class LegalTest : public ::testing::Test {
protected:
    Answer upload(const Json &proof, qint64 userId = 10001)
    {
        return harness.call("POST", QStringLiteral("/api/v2/me/legal-consents"), proof, harness.tokenFor(userId));
    }
    // Reads as user 10001 whatever user upload was given; without a cursor it asks for the newest
    // page.
    Answer history(const QString &before = {})
    {
        const QString query = before.isEmpty() ? QString() : QStringLiteral("?before=") + before;
        return harness.call("GET", QStringLiteral("/api/v2/me/legal-consents") + query, nullptr, token);
    }

    PlatformHarness harness;
    // Initialised from harness, so it has to stay declared after it.
    QString token = harness.tokenFor(10001);
};

TEST_F(LegalTest, TheServersCopyOfTheReleaseIsTheShippedOne)
{
    QFile shipped(QStringLiteral(MAROVANE_SOURCE_DIR "/assets/legal/releases/prod.json"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const Json release = json::parse(shipped.readAll()).value_or(Json());
    for (const Json &document : release["documents"]) {
        SCOPED_TRACE(document["revision"].get<std::string>());
        const Answer served = harness.call("GET", QStringLiteral("/legal/releases/%1.html").arg(json::text(document["revision"])));
        ASSERT_EQ(served.status, 200);
        // The digest is taken over the bytes as served, so even a changed line ending in a page
        // fails here.
        EXPECT_EQ(QCryptographicHash::hash(served.body, QCryptographicHash::Sha256).toHex().toStdString(),
            document["sha256"].get<std::string>());
    }
    // The proof a client of that release sends is accepted.
    Json proof = legalProof();
    proof["release_id"] = release["legal_release_id"];
    EXPECT_EQ(upload(proof).data(), (Json{{"accepted", true}}));
    const Answer termination = harness.call("GET", QStringLiteral("/legal/termination.html"));
    EXPECT_EQ(termination.status, 200);
    EXPECT_TRUE(QString::fromUtf8(termination.body).contains(QStringLiteral("账号注销协议")));
    // An unknown revision, the release list itself, an encoded slash and a wrong suffix all get
    // the same 404.
    for (const char *path : {"/legal/releases/unknown-20250301.html", "/legal/releases/prod.json",
             "/legal/releases/..%2Fprod.json", "/legal/releases/privacy-policy-20250301.htm"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(harness.call("GET", QString::fromLatin1(path)).status, 404);
    }
}

TEST_F(LegalTest, TheUpdateListNamesWhatAppliesToTheBuild)
{
    const Answer answer = harness.call("GET", QStringLiteral("/api/v2/legal-updates?client_release_id=marovane-desktop-1.0.0&platform=windows"));
    ASSERT_EQ(answer.status, 200);
    // With nothing to update the answer is a success with an empty list; leaving out the client's
    // release id is an error.
    EXPECT_EQ(answer.data(), (Json{{"updates", Json::array()}}));
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/legal-updates?platform=windows")).code(), 40001);
}

TEST_F(LegalTest, OnlyProofsOfAKnownReleaseAreRecorded)
{
    // Replaces one top-level field of a valid proof, so a refusal can only be due to that field.
    const auto changed = [](const char *key, Json value) {
        Json proof = legalProof();
        proof[key] = std::move(value);
        return proof;
    };
    Json swappedDigest = legalProof();
    // The digest is a real one of the same release but belongs to the other document, so it must
    // be checked against its own entry.
    swappedDigest["documents"][0]["sha256"] = legalProof()["documents"][1]["sha256"];
    Json oneDocument = legalProof();
    oneDocument["documents"].erase(1);
    // Still two entries, so counting the documents is not enough to refuse it.
    Json twice = legalProof();
    twice["documents"][1] = twice["documents"][0];
    const QList<QPair<const char *, Json>> cases{
        {"upper-case event id", changed("event_id", "6F1C2A9E-3B4D-4C5E-8F70-112233445566")},
        {"other release", changed("release_id", "legal-20240101")},
        {"test environment", changed("environment", "test")},
        {"not accepted", changed("accepted", false)},
        {"accepted as text", changed("accepted", "true")},
        {"swapped digest", swappedDigest},
        {"one document", oneDocument},
        {"a document twice", twice},
    };
    for (const auto &[name, proof] : cases) {
        SCOPED_TRACE(name);
        const Answer refused = upload(proof);
        EXPECT_EQ(refused.status, 422);
        EXPECT_EQ(refused.code(), 42211);
    }
    EXPECT_EQ(upload(legalProof()).code(), 0);
    EXPECT_EQ(upload(legalProof()).code(), 0);
    // One record after two accepted uploads: repeating a proof succeeds without adding to the
    // history, and the refused ones left nothing behind.
    EXPECT_EQ(history().data()["items"].size(), 1u);
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v2/me/legal-consents"), legalProof()).code(), 40101);
}

TEST_F(LegalTest, TheHistoryPagesNewestFirstByTwenty)
{
    // The number is padded to twelve digits, 7 becoming 000000000007, which gives each proof its
    // own well-formed event id.
    for (int i = 0; i < 25; ++i)
        ASSERT_EQ(upload(legalProof(QStringLiteral("6f1c2a9e-3b4d-4c5e-8f70-%1").arg(i, 12, 10, QLatin1Char('0')).toLatin1().constData())).code(), 0);
    // Another user's record, sent last; if it leaked into this history, the second page would hold
    // six items instead of five.
    upload(legalProof("6f1c2a9e-3b4d-4c5e-8f70-999999999999"), 10002);
    const Json first = history().data();
    ASSERT_EQ(first["items"].size(), 20u);
    const Json &record = first["items"][0];
    EXPECT_EQ(record["purpose"], "bootstrap");
    EXPECT_TRUE(json::string(record, "accepted_at").value_or(QString()).endsWith(QLatin1String("+08:00")));
    EXPECT_EQ(record["documents"].size(), 2u);
    const QString cursor = json::text(first["next_cursor"]);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9][0-9]*$")).match(cursor).hasMatch());
    const Json second = history(cursor).data();
    // 25 records less the first page's 20 leave 5, and an empty cursor marks the last page.
    EXPECT_EQ(second["items"].size(), 5u);
    EXPECT_EQ(second["next_cursor"], "");
    // 0 and 012 are all digits but break the cursor's form, which has no leading zero.
    for (const char *bad : {"0", "012", "x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(history(QString::fromLatin1(bad)).code(), 40001);
    }
}

TEST_F(LegalTest, AnUpdateConsentNeedsAnUpdateOfThatScope)
{
    const auto send = [&](const char *scope) {
        return harness.call("POST", QStringLiteral("/api/v2/me/legal-update-consents"),
            Json{{"legal_proof", legalProof()}, {"scope", scope}}, token);
    };
    // The sample world publishes no update of an optional scope.
    EXPECT_EQ(send("contact_match").code(), 42211);
    // A scope that is not known at all is a bad parameter, unlike a known one with no update to
    // consent to.
    EXPECT_EQ(send("everything").code(), 40001);
}

} // namespace
