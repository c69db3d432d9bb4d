/*
 * Runs the remote legal repository against a local fake HTTP server to check what it sends, what
 * it accepts and how it reports failure. The fixture points both the API and the web origin at
 * that server, so update lists and document pages are answered by routes the tests register first.
 * List failures surface as ApiException, document content and revision failures as ClientError,
 * and a redirect as HttpError. The last test needs no server and checks how version-two addresses
 * are built.
 */
#include "api/client/api_exception.h"
#include "api/legal/legal_endpoint.h"
#include "api/legal/remote_legal_repository.h"
#include "config/app_config.h"
#include "models/legal/remote_legal_fixture.h"
#include "platform/http/http_error.h"
#include "support/client_error_expect.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class RemoteLegalRepositoryTest : public testing::Test {
protected:
    AppConfig config()
    {
        AppConfig config;
        config.apiOrigin = server.baseUrl();
        config.webOrigin = server.baseUrl() + QStringLiteral("/");
        config.environment = QStringLiteral("prod");
        config.channel = QStringLiteral("prod");
        config.version = QStringLiteral("1.0.0");
        config.platform = QStringLiteral("windows");
        return config;
    }

    // The API exception kind the update list fails with.
    ApiExceptionType listFailure(const Json &data)
    {
        // The newest answer for the route has to be the one served, since a test calls this
        // several times. A list that is accepted ends in unknown, which matches none of the
        // expected kinds.
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"), FakeResponse::envelope(data));
        try {
            (void)runTask(repository.updates(remotelegal::shipped()));
        } catch (const ApiException &error) {
            return error.type();
        }
        return ApiExceptionType::unknown;
    }

    // Must stay above repository: members are initialised in declaration order, and config() reads
    // the server's address while repository is being built.
    FakeApiServer server;
    RemoteLegalRepository repository{config()};
};

TEST_F(RemoteLegalRepositoryTest, ListsUpdatesWithABareRequest)
{
    // The second entry is not a real update, yet it must come back: the list call checks that
    // entries are objects and leaves their content alone.
    const Json updates = Json::array({remotelegal::updateJson({}), {{"anything", 1}}});
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"),
        FakeResponse::envelope({{"updates", updates}}));

    const QList<Json> list = runTask(repository.updates(remotelegal::shipped()));

    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], updates[0]);
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &request = server.requests().front();
    EXPECT_EQ(request.rawQuery, QStringLiteral("client_release_id=desktop-1&platform=windows"));
    // None of the app's headers: no bearer token, device id, request id or platform headers.
    for (const QByteArray &name : {QByteArrayLiteral("Authorization"), QByteArrayLiteral("X-Device-Id"),
             QByteArrayLiteral("X-Request-Id"), QByteArrayLiteral("X-Platform"), QByteArrayLiteral("X-App-Version")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(request.hasHeader(name));
    }
}

TEST_F(RemoteLegalRepositoryTest, RefusesMalformedListsAsInvalidResponses)
{
    // Exactly kMaxUpdates empty objects are accepted; adding one more below is refused, which
    // fixes the limit as inclusive.
    Json hundred = Json::array();
    for (int i = 0; i < RemoteLegalRepository::kMaxUpdates; ++i)
        hundred.push_back(Json::object());
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"),
        FakeResponse::envelope({{"updates", hundred}}));
    EXPECT_EQ(runTask(repository.updates(remotelegal::shipped())).size(), RemoteLegalRepository::kMaxUpdates);

    Json tooMany = hundred;
    tooMany.push_back(Json::object());
    EXPECT_EQ(listFailure({{"updates", tooMany}}), ApiExceptionType::invalidResponse);
    EXPECT_EQ(listFailure({{"updates", "none"}}), ApiExceptionType::invalidResponse);
    EXPECT_EQ(listFailure({{"updates", Json::array({1})}}), ApiExceptionType::invalidResponse);
    // Here data itself is an array, so there is no updates key to look up.
    EXPECT_EQ(listFailure(Json::array()), ApiExceptionType::invalidResponse);
}

TEST_F(RemoteLegalRepositoryTest, FetchesDocumentsAsStrictUtf8WithinTheLimit)
{
    const QByteArray html = QStringLiteral("\uFEFF<html>协议</html>").toUtf8();
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/ua-2.html"), FakeResponse::raw(200, html, "text/html"));
    // The byte order mark stays: the digest is checked over these exact bytes.
    EXPECT_EQ(runTask(repository.document(QStringLiteral("ua-2"))).toUtf8(), html);

    // An empty body is a valid document. Qt treats a null and an empty QString as equal, so this
    // does not tell them apart.
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/empty.html"), FakeResponse::raw(200, {}, "text/html"));
    EXPECT_EQ(runTask(repository.document(QStringLiteral("empty"))), QString());

    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/big.html"),
        FakeResponse::raw(200, QByteArray(RemoteLegalRepository::kMaxDocumentBytes + 1, 'a'), "text/html"));
    EXPECT_THROW(
        {
            try {
                (void)runTask(repository.document(QStringLiteral("big")));
            } catch (const ClientError &error) {
                // Inspects the details, then rethrows so that the surrounding EXPECT_THROW still
                // sees the exception.
                EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
                EXPECT_EQ(error.message(), QStringLiteral("Invalid document size"));
                throw;
            }
        },
        ClientError);

    // In UTF-8, 0xE9 opens a three-byte sequence, and here nothing follows it. A lenient decoder
    // would put in a replacement character; this one has to refuse.
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/latin.html"),
        FakeResponse::raw(200, QByteArray("caf\xe9"), "text/html"));
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Legal, ClientError::Kind::Format,
        [&] { (void)runTask(repository.document(QStringLiteral("latin"))); }));
}

TEST_F(RemoteLegalRepositoryTest, RefusesBadRevisionsBeforeSendingAndRedirectsAfter)
{
    for (const QString &revision : {QStringLiteral("a/b"), QStringLiteral(""), QStringLiteral("x.y"),
             QStringLiteral("ua-2\n"), QString(81, QLatin1Char('a'))}) {
        SCOPED_TRACE(revision.toStdString());
        EXPECT_TRUE(throwsClientError(ClientError::Domain::Legal, ClientError::Kind::Format,
            [&] { (void)runTask(repository.document(revision)); }));
    }
    // No request arrived, so the revisions were refused before they could become part of a path.
    EXPECT_TRUE(server.requests().isEmpty());

    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/moved.html"),
        FakeResponse::redirect(301, server.baseUrl().toUtf8() + "/legal/releases/ua-2.html"));
    // The target exists, so a client that followed the redirect would succeed and be caught by
    // FAIL() below.
    server.on(QStringLiteral("GET"), QStringLiteral("/legal/releases/ua-2.html"), FakeResponse::raw(200, "x", "text/html"));
    try {
        (void)runTask(repository.document(QStringLiteral("moved")));
        FAIL() << "a redirect was followed";
    } catch (const HttpError &error) {
        EXPECT_EQ(error.kind(), HttpErrorKind::badResponse);
        EXPECT_EQ(error.statusCode(), 301);
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("GET"), QStringLiteral("/legal/releases/ua-2.html")), 0);
}

TEST_F(RemoteLegalRepositoryTest, CloseCancelsRequestsInFlight)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/legal-updates"), FakeResponse::never());
    auto pending = repository.updates(remotelegal::shipped());
    // Waits until the server has the request, so close() meets one in flight and not one still
    // unsent.
    runUntil([this] { return !server.requests().isEmpty(); });
    repository.close();
    // The time limit keeps the test from hanging if close() leaves the request open.
    try {
        (void)runTask(std::move(pending), std::chrono::milliseconds(1000));
        FAIL() << "the request completed";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
    }
}

TEST(LegalEndpoint, SwapsTheApiPathForVersionTwo)
{
    EXPECT_EQ(LegalEndpoint::v2(QStringLiteral("https://api.example.com:8443/api/v1"), QStringLiteral("/me/legal-consents")),
        QStringLiteral("https://api.example.com:8443/api/v2/me/legal-consents"));
    // The trailing slash of the base must not produce a double slash in the result.
    EXPECT_EQ(LegalEndpoint::v2(QStringLiteral("http://127.0.0.1:9/api/v1/"), QStringLiteral("/legal-updates")),
        QStringLiteral("http://127.0.0.1:9/api/v2/legal-updates"));
    EXPECT_EQ(testsupport::refusedArgumentOf(
                  [] { (void)LegalEndpoint::v2(QStringLiteral("not a url"), QStringLiteral("/x")); }),
        QStringLiteral("Invalid argument (baseUrl): 接口地址无效"));
}

} // namespace
