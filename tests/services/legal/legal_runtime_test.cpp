/*
 * Checks the order of calls a LegalRuntime asks for: load() verifies the release, accept() or
 * readAccepted() establishes consent, and proof() answers only after that. Cases edit the assets,
 * the preferences or the clock between the calls, then look at the error or at what the store
 * holds. An update cached under cacheKey() is picked up by load() and takes the place of the
 * shipped release, with its consent either read back or given through accept(). A cache that
 * cannot be restored is moved to another key, and the start continues with the shipped release.
 */
#include "legal_runtime_fixture.h"
#include "platform/logging/log_recorder.h"
#include "services/legal/bound_privacy_consent_store.h"
#include "services/legal/remote_legal_state.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <QRegularExpression>

using namespace remotelegal;
using namespace testsupport;

namespace {

// The contact revision stays at the shipped c-1 while the bootstrap revision is its own. The cases
// below expect the release built from it to be legal-2 with document ua-2.
UpdateShape bootstrapShape()
{
    UpdateShape shape;
    shape.scope = QStringLiteral("bootstrap");
    shape.bootstrapRevision = QStringLiteral("b-2");
    shape.contactRevision = QStringLiteral("c-1");
    return shape;
}

class LegalRuntimeTest : public LegalRuntimeFixture {
};

TEST_F(LegalRuntimeTest, ConsentGivesAStableProofOfTheShippedRelease)
{
    runTask(runtime->load());
    // Loading alone is not consent, so proof() throws a State error instead of returning a proof
    // without an event.
    EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State, [&] { (void)runtime->proof(); }),
        QStringLiteral("Explicit consent required"));
    EXPECT_FALSE(runTask(runtime->readAccepted()));
    EXPECT_FALSE(runtime->explicitConsent());

    runTask(runtime->accept());
    EXPECT_TRUE(runtime->explicitConsent());
    const Json proof = runtime->proof();
    EXPECT_EQ(proof["environment"], "prod");
    EXPECT_EQ(proof["release_id"], "legal-1");
    EXPECT_EQ(proof["documents"].size(), 2u);
    const Json eventId = proof["event_id"];

    // A restart reads the stored consent and keeps the same event id; so does a second accept.
    runTask(runtime->load());
    // load() drops the consent held in memory. The stored one counts again only once
    // readAccepted() has matched it.
    EXPECT_FALSE(runtime->explicitConsent());
    EXPECT_TRUE(runTask(runtime->readAccepted()));
    EXPECT_EQ(runtime->proof()["event_id"], eventId);
    runTask(runtime->accept());
    EXPECT_EQ(runtime->proof()["event_id"], eventId);
}

TEST_F(LegalRuntimeTest, LoadRefusesAReleaseWhoseFilesDifferFromTheirDigests)
{
    // One added space is enough to change the digest, and the failed load must leave no active
    // release behind.
    assets[QStringLiteral("assets/legal/releases/pp-1.html")] += " ";
    EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::Format, [&] { runTask(runtime->load()); }),
        QStringLiteral("Legal document integrity failure"));
    EXPECT_FALSE(runtime->activeRelease());

    // The privacy page still carries the added space here, so getting the platform error also
    // shows that the platform is checked before the document digests.
    Json withoutWindows = shippedJson();
    withoutWindows["platforms"] = Json::array({"macos"});
    setShippedJson(withoutWindows);
    EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State, [&] { runTask(runtime->load()); }),
        QStringLiteral("Legal platform unavailable"));
}

TEST_F(LegalRuntimeTest, DocumentsAreHandedOutOnlyAfterTheirDigestMatched)
{
    runTask(runtime->load());
    const QString asset = QStringLiteral("assets/legal/releases/ua-1.html");
    EXPECT_EQ(runTask(runtime->document(asset)), shippedText(QStringLiteral("user_agreement")));
    // Edited after the release was loaded: neither the text nor any consent goes out.
    assets[asset] = "<html>edited</html>";
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::Legal, ClientError::Kind::Format, [&] { runTask(runtime->document(asset)); }));
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::Legal, ClientError::Kind::Format, [&] { runTask(runtime->accept()); }));
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::Legal, ClientError::Kind::Format, [&] { runTask(runtime->readAccepted()); }));
    // The refused accept() must not have left a consent behind for a later start to read.
    EXPECT_FALSE(preferences->contains(BoundPrivacyConsentStore::consentKey(QStringLiteral("prod"))));
    // An asset the release does not list is a State error, while listed bytes that fail their
    // digest are a Format error.
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Legal, ClientError::Kind::State,
        [&] { runTask(runtime->document(QStringLiteral("assets/legal/releases/other.html"))); }));
}

TEST_F(LegalRuntimeTest, ReleaseNotYetEffectiveStoresNothing)
{
    Json future = shippedJson();
    // One day after the fake clock's start, so load() succeeds and only accept() refuses.
    future["effective_at"] = "2025-06-02T00:00:00Z";
    setShippedJson(future);
    runTask(runtime->load());
    EXPECT_EQ(
        clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State, [&] { runTask(runtime->accept()); }),
        QStringLiteral("Legal release is not effective yet"));
    // Counts writes under every key, so a partial record would show as well.
    EXPECT_EQ(preferences->writeCount(), 0);
    EXPECT_FALSE(runtime->explicitConsent());
}

TEST_F(LegalRuntimeTest, PreviousConsentFromAnyFingerprintOrTheLegacyMarker)
{
    // Before load() the question fails with a State error rather than answering false.
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::Legal, ClientError::Kind::State, [&] { runTask(runtime->hasPreviousConsent()); }));
    runTask(runtime->load());
    EXPECT_FALSE(runTask(runtime->hasPreviousConsent()));
    // The marker counts from version 1 on; a stored 0 is the same as no consent.
    ASSERT_TRUE(preferences->setInt(QStringLiteral("privacy_consent_version"), 0));
    EXPECT_FALSE(runTask(runtime->hasPreviousConsent()));
    ASSERT_TRUE(preferences->setInt(QStringLiteral("privacy_consent_version"), 1));
    EXPECT_TRUE(runTask(runtime->hasPreviousConsent()));
    // With the marker gone, the next positive answer can only come from the bound consent key.
    ASSERT_TRUE(preferences->remove(QStringLiteral("privacy_consent_version")));
    // A fingerprint that is not the active release's: it proves that some consent was given
    // earlier, yet readAccepted() below still refuses it for this release.
    ASSERT_TRUE(preferences->setString(QStringLiteral("privacy_bound_consent_prod"), QString(64, QLatin1Char('a'))));
    EXPECT_TRUE(runTask(runtime->hasPreviousConsent()));
    EXPECT_FALSE(runTask(runtime->readAccepted()));
}

TEST_F(LegalRuntimeTest, LoginConsentsPurposeProofsAndIdentity)
{
    runTask(runtime->load());
    runTask(runtime->accept());
    // The argument is the confirmation made at login. It is required on top of the consent already
    // accepted above.
    EXPECT_EQ(
        clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State, [&] { (void)runtime->consents(false); }),
        QStringLiteral("Explicit login consent required"));
    const QList<Json> consents = runtime->consents(true);
    ASSERT_EQ(consents.size(), 2);
    EXPECT_EQ(JsonRead::dumpCompact(consents[0]),
        QStringLiteral(R"({"document_type":"user_agreement","document_version":"ua-1","accepted":true})"));

    // All three pairs must be refused with one message: "bootstrap" and "marketing" although they
    // are confirmed, "contact_match" because it is not.
    for (const auto &[purpose, confirmed] :
        { std::pair { "bootstrap", true }, std::pair { "contact_match", false }, std::pair { "marketing", true } }) {
        SCOPED_TRACE(purpose);
        // The init-captures copy the structured bindings, which a lambda could not capture by name
        // before C++20.
        EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State,
                      [&, purpose = purpose, confirmed = confirmed] {
                          (void)runtime->purposeProof(QLatin1String(purpose), confirmed);
                      }),
            QStringLiteral("Explicit purpose confirmation required"));
    }
    // The caller supplies the event id of a purpose proof, and the general proof is embedded whole
    // under "legal_proof". The revision is the one the release holds for that purpose, here c-1.
    const Json purposeProof = runtime->purposeProof(QStringLiteral("contact_match"), true, QStringLiteral("p-1"));
    EXPECT_EQ(purposeProof["event_id"], "p-1");
    EXPECT_EQ(purposeProof["revision"], "c-1");
    EXPECT_EQ(purposeProof["legal_proof"], runtime->proof());

    // Documents sorted by type, whatever the release order.
    const QString identity = *runtime->consentIdentity();
    EXPECT_TRUE(identity.startsWith(QStringLiteral(R"({"environment":"prod","release_id":"legal-1","documents":[["privacy_policy","pp-1",)")))
        << identity.toStdString();
}

TEST_F(LegalRuntimeTest, AnAcceptedRemoteBootstrapUpdateReplacesTheShippedRelease)
{
    // One accepted entry, so the cache holds both the update and its event. packageRelease() must
    // go on naming the shipped release while activeRelease() moves to the cached one.
    ASSERT_TRUE(preferences->setString(cacheKey(), JsonRead::dumpCompact(cachedState({bootstrapShape()}, 1))));
    runTask(runtime->load());
    EXPECT_EQ(runtime->activeRelease()->releaseId(), QStringLiteral("legal-2"));
    EXPECT_EQ(runtime->packageRelease()->releaseId(), QStringLiteral("legal-1"));

    // No accept() is called in this case: the consent and its event id both come from the cache,
    // with the suffix 1 given to the first accepted entry.
    EXPECT_TRUE(runTask(runtime->readAccepted()));
    const Json proof = runtime->proof();
    EXPECT_EQ(proof["release_id"], "legal-2");
    EXPECT_EQ(proof["event_id"], "0b7c6f7e-5a3e-4d4c-9d1e-000000000001");
    // The assets hold no ua-2.html, so this text can only come from the cached entry.
    EXPECT_EQ(runTask(runtime->document(QStringLiteral("assets/legal/releases/ua-2.html"))),
        remoteText(QStringLiteral("ua-2")));
    EXPECT_EQ(runtime->consents(true)[0]["document_version"], "ua-2");
}

TEST_F(LegalRuntimeTest, APendingRemoteBootstrapUpdateIsAcceptedThroughTheRemoteState)
{
    // With acceptedCount 0 the entry has no event_id, which leaves the update active but pending.
    ASSERT_TRUE(preferences->setString(cacheKey(), JsonRead::dumpCompact(cachedState({bootstrapShape()}, 0))));
    runTask(runtime->load());
    EXPECT_FALSE(runTask(runtime->readAccepted()));
    // The message asks the user to read and agree to the updated terms first.
    EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::State,
                  [&] { (void)runtime->remoteLegalState()->proof(QStringLiteral("bootstrap")); }),
        QStringLiteral("请先查看并同意相关协议更新"));

    runTask(runtime->accept());
    EXPECT_TRUE(runtime->explicitConsent());
    EXPECT_EQ(runtime->proof()["release_id"], "legal-2");
    // accept() has to write the event into the cached entry under the id the proof carries, or a
    // restart would ask again.
    const Json cached = JsonRead::parse(preferences->getString(cacheKey())->toUtf8());
    EXPECT_EQ(cached["bootstrap"]["event_id"], runtime->proof()["event_id"]);
}

TEST_F(LegalRuntimeTest, CorruptRemoteCacheIsSetAsideAndTheStartGoesOn)
{
    Json tampered = cachedState({UpdateShape{}}, 1);
    // The manifest keeps the digest of the original text, so this cache parses as JSON and fails
    // only when the text is verified.
    tampered["contact_match"]["texts"]["assets/legal/releases/ua-2.html"] = "edited";
    for (const QString &text : {QStringLiteral("{not json"), JsonRead::dumpCompact(tampered)}) {
        SCOPED_TRACE(text.left(20).toStdString());
        ASSERT_TRUE(preferences->setString(cacheKey(), text));
        // Made anew in each round, so the single line expected below belongs to this load.
        LogRecorder logs;
        runTask(runtime->load());
        EXPECT_TRUE(runtime->activeRelease());
        EXPECT_TRUE(runtime->remoteLegalState()->updates().isEmpty());
        EXPECT_FALSE(preferences->contains(cacheKey()));

        // The key depends on the clock, which stands still during load(), so the test can work out
        // the same key afterwards.
        const QString aside = LegalRuntime::quarantineKey(*runtime->packageRelease(), clock.now().micros());
        EXPECT_EQ(preferences->getString(aside), text);
        // The same family as older builds' caches, so the historical claim still finds its pending events.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^remote_legal_prod_[A-Za-z0-9_.+-]+_windows$")).match(aside).hasMatch());
        const QStringList lines = logs.lines(QStringLiteral("nuvo.startup"));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("legal_cache_quarantined"))) << lines[0].toStdString();
        // The log names the event but must not carry any of the cached text.
        EXPECT_FALSE(lines[0].contains(QStringLiteral("edited")));
        EXPECT_TRUE(runTask(runtime->readAccepted()) == false);
        preferences->remove(aside);
        // Gives the next round a different time for its quarantine key.
        clock.advance(std::chrono::seconds(1));
    }

    // When the cache cannot be moved aside it stays where it is; the start still goes on.
    ASSERT_TRUE(preferences->setString(cacheKey(), QStringLiteral("{not json")));
    preferences->setFailWrites(true);
    runTask(runtime->load());
    EXPECT_TRUE(runtime->activeRelease());
    EXPECT_EQ(preferences->getString(cacheKey()), QStringLiteral("{not json"));
}

TEST_F(LegalRuntimeTest, EndpointAndCacheKey)
{
    // The version at the end of the base is replaced, not extended: a base ending in /api/v1 with
    // the path /me/legal-consents gives /api/v2/me/legal-consents.
    EXPECT_EQ(LegalRuntime::endpoint(QStringLiteral("https://api.example.com/api/v1"), QStringLiteral("/me/legal-consents")),
        QStringLiteral("https://api.example.com/api/v2/me/legal-consents"));
    // Ties the fixture's literal key to the one the runtime derives. If they drifted apart, the
    // cached states above would be stored where load() does not look.
    EXPECT_EQ(LegalRuntime::cacheKey(shipped()), cacheKey());
}

} // namespace
