/*
 * Tests the loading of an older legal document by its revision and SHA-256 digest. The reference
 * is checked first, and a malformed one fails before any request. A valid one is fetched from the
 * releases path under the base URL, and the text is returned only if the digest of the body
 * matches. Redirects and error statuses surface as HTTP errors, whereas bad references and
 * mismatches are format errors of the legal domain.
 */
#include "api/legal/historical_legal_document_loader.h"

#include "platform/crypto/crypto.h"
#include "platform/http/http_error.h"
#include "support/failure_of.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

namespace {

using testsupport::clientFailureOf;
using testsupport::failureOf;
using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::runTask;

const QByteArray kBody = QByteArrayLiteral("<html><body>历史正文</body></html>");

Json documentOf(const char *revision, const QString &digest)
{
    return Json { { "type", "privacy_policy" }, { "revision", revision }, { "sha256", digest.toStdString() } };
}

TEST(HistoricalLegalDocumentLoader, GivesTheTextOnlyWhenTheDigestMatches)
{
    FakeApiServer server;
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/pp-1.html"),
        FakeResponse::raw(200, kBody, QByteArrayLiteral("text/html; charset=utf-8")));
    // The digest covers the bytes as served, so it must be taken before they are decoded into
    // text.
    const QString digest = Crypto::sha256Hex(kBody);

    EXPECT_EQ(runTask(loadHistoricalLegalDocument(documentOf("pp-1", digest), server.baseUrl())),
        QString::fromUtf8(kBody));
    ASSERT_EQ(server.requests().size(), 1);
    // A client of its own: none of the app's headers, no token.
    EXPECT_FALSE(server.requests().at(0).hasHeader("authorization"));
    EXPECT_FALSE(server.requests().at(0).hasHeader("x-request-id"));

    // The server still delivers the same page; only the expected digest differs, so the failure
    // comes from the comparison after the download.
    const QString other = Crypto::sha256Hex(QByteArrayLiteral("other"));
    EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::Format,
                  loadHistoricalLegalDocument(documentOf("pp-1", other), server.baseUrl())),
        "Historical document hash mismatch");
}

TEST(HistoricalLegalDocumentLoader, RefusesBadReferencesWithoutARequest)
{
    FakeApiServer server;
    const QString digest = Crypto::sha256Hex(kBody);
    Json missing = documentOf("pp-1", digest);
    missing.erase("revision");
    // Each entry spoils one part of a valid reference. Dots and slashes are refused in a revision,
    // as are an empty one and one of 81 letters. The digest must be in lower case and complete, so
    // 63 characters are not enough.
    for (const Json &document : { documentOf("pp.1", digest), documentOf("../x", digest), documentOf("a/b", digest),
             documentOf("pp-1", digest.toUpper()), documentOf("pp-1", digest.left(63)), documentOf("", digest),
             documentOf(std::string(81, 'a').c_str(), digest), missing }) {
        SCOPED_TRACE(document.dump());
        EXPECT_EQ(clientFailureOf(ClientError::Domain::Legal, ClientError::Kind::Format,
                      loadHistoricalLegalDocument(document, server.baseUrl())),
            "Invalid historical document");
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(HistoricalLegalDocumentLoader, RedirectsAndFailureStatusesFail)
{
    FakeApiServer server;
    // The target of the redirect exists and its body matches the digest, so following the redirect
    // would succeed and hide the mistake.
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/moved.html"),
        FakeResponse::redirect(301, server.baseUrl().toUtf8() + "/legal/releases/pp-1.html"));
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/pp-1.html"), FakeResponse::raw(200, kBody));
    // The body is the right one here too, which leaves the 404 status as the only reason to fail.
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/gone.html"), FakeResponse::raw(404, kBody));
    const QString digest = Crypto::sha256Hex(kBody);
    EXPECT_NO_THROW(
        (void)failureOf<HttpError>(loadHistoricalLegalDocument(documentOf("moved", digest), server.baseUrl())));
    EXPECT_NO_THROW(
        (void)failureOf<HttpError>(loadHistoricalLegalDocument(documentOf("gone", digest), server.baseUrl())));
    // No request for the target shows that the redirect was not followed.
    EXPECT_EQ(server.requestCount(QStringLiteral("GET"), QStringLiteral("/legal/releases/pp-1.html")), 0);
}

} // namespace
