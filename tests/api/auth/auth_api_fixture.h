/*
 * Gives the auth tests an AuthRepository whose requests run through the network client and the
 * token interceptor to a loopback server, plus the JSON that server can answer with. The token
 * store starts out filled, so the Authorization header shows whether a call was sent with the
 * stored session. Repositories of one fixture share one client, created on first use. The legal
 * source is passed along at each call of repository(), so a test that wants another one sets it
 * before that call.
 */
#pragma once

#include "api/auth/auth_legal_source.h"
#include "api/auth/auth_repository.h"
#include "api/client/auth_token_interceptor.h"
#include "api/client/auth_token_store.h"
#include "api/client/network_client_fixture.h"
#include "platform/http/http_client.h"
#include "utils/json_read.h"

#include <memory>
#include <optional>

namespace authtest {

// These differ from the tokens in sessionData(), so a test can tell the stored session from a
// newly received one.
inline const QString kOldAccess = QStringLiteral("old-access-7f3a");
inline const QString kOldRefresh = QStringLiteral("old-refresh-2c9b");

// The session stored before the sign-in under test: the token interceptor would attach it to any request.
class StoredTokens final : public AuthTokenStore {
public:
    [[nodiscard]] std::optional<AuthTokenSnapshot> read() const override { return tokens; }
    void save(const AuthTokenSnapshot &snapshot) override { tokens = snapshot; }
    void clear() override { tokens.reset(); }

    // Public, so a test can check that the stored session survived a call.
    std::optional<AuthTokenSnapshot> tokens
        = AuthTokenSnapshot { kOldAccess, kOldRefresh, QStringLiteral("entry_home"), QStringLiteral("7") };
};

// Names the same document and revision as legalConsents(), but under the keys "type" and
// "revision" instead of "document_type" and "document_version".
inline Json legalProof()
{
    return Json { { "event_id", "evt-1" }, { "release_id", "rel-1" }, { "environment", "prod" }, { "accepted", true },
        { "documents", Json::array({ Json { { "type", "user_policy" }, { "revision", "r1" }, { "sha256", "ab" } } }) } };
}

inline Json legalConsents()
{
    return Json::array(
        { Json { { "document_type", "user_policy" }, { "document_version", "r1" }, { "accepted", true } } });
}

// A legal runtime that has an accepted release.
inline AuthLegalSource acceptedLegal()
{
    // Starts from the unaccepted source and replaces both callbacks. The flag passed to consents
    // is ignored, so each call gets the same list.
    AuthLegalSource source = AuthLegalSource::unaccepted();
    source.proof = [] { return legalProof(); };
    source.consents = [](bool) { return legalConsents(); };
    return source;
}

inline Json userJson(const QString &id = QStringLiteral("42"))
{
    return Json { { "id", JsonRead::toStd(id) }, { "status", "normal" }, { "nickname", "小鹿" } };
}

// Leaves out authentication_status, session_id, token_type and both expiry times, so tests see
// what the decoder puts in their place.
inline Json sessionData(const QString &access = QStringLiteral("new-access-1"),
    const QString &nextStep = QStringLiteral("complete_profile"), const QString &userId = QStringLiteral("42"))
{
    return Json { { "access_token", JsonRead::toStd(access) }, { "refresh_token", "new-refresh-1" },
        { "next_step", JsonRead::toStd(nextStep) }, { "user", userJson(userId) } };
}

// The app HTTP client against the loopback server with the token interceptor over a stored older session.
struct AuthApiFixture {
    testsupport::NetworkClientFixture net;
    std::shared_ptr<StoredTokens> tokens = std::make_shared<StoredTokens>();
    AuthLegalSource legal = acceptedLegal();
    std::shared_ptr<NetworkClient> client;

    std::shared_ptr<NetworkClient> networkClient()
    {
        // Built once: later calls return the same client and do not add a second interceptor. The
        // HTTP client goes into the settings before net.client() is called.
        if (!client) {
            auto http = net.httpClient();
            http->addInterceptor(std::make_shared<AuthTokenInterceptor>(http.get(), http.get(), tokens));
            net.settings.httpClient = http;
            client = net.client();
        }
        return client;
    }

    AuthRepository repository(bool currentPageLogin) { return AuthRepository(networkClient(), legal, currentPageLogin); }

    [[nodiscard]] testsupport::FakeApiServer &server() { return net.server; }
};

} // namespace authtest
