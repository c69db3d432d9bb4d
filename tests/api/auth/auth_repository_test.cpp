/*
 * Runs AuthRepository against the loopback server and checks both the requests it sends and what
 * it makes of the answers. SetUp() registers a session as the answer for paths under /api/, and
 * tests that need another answer register their own route before the call. The flag given to
 * f.repository() picks the flavour: true is the page flavour, whose sign-ins go to v1 without a
 * legal proof, and false the consent flavour, which sends them to v2 with one. Bodies are compared
 * as text, so the order of the keys counts as well as their values.
 */
#include "auth_api_fixture.h"

#include "support/run_task.h"
#include "support/uuid_v4.h"
#include "utils/client_error.h"
#include "utils/json_read.h"
#include "utils/regex.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace authtest;
using namespace testsupport;

namespace {

// Has outer blanks, a country prefix and inner blanks, while the expected bodies hold 13800138000.
// Each call that sends it therefore also shows that the phone is normalised.
const QString kPhone = QStringLiteral(" +86 138 0013 8000 ");

// The body as sent, with a fresh request id checked and replaced by "ID" so the rest compares as text.
QString sentBody(const RecordedRequest &request)
{
    // A request without a JSON body reads as null and then fails the comparison, instead of an
    // empty optional being accessed.
    Json body = request.json.value_or(Json());
    // With a legal proof the fields sit one level down under "auth"; otherwise the body itself
    // holds them.
    Json *fields = body.contains("auth") ? &body["auth"] : &body;
    // Calls such as sendSms() are expected to send no request id. If one did, its "ID" would show
    // up as a difference in the compared text.
    if (fields->contains("auth_request_id")) {
        EXPECT_TRUE(isUuidV4((*fields)["auth_request_id"])) << (*fields)["auth_request_id"].dump();
        (*fields)["auth_request_id"] = "ID";
    }
    return JsonRead::dumpCompact(body);
}

QString consentBody(const QString &authFields)
{
    // Both texts go in through a single arg() call, which replaces in one pass, so a "%2" inside
    // the proof would be left alone.
    return QStringLiteral(R"({"legal_proof":%1,"auth":%2})")
        .arg(JsonRead::dumpCompact(legalProof()), authFields);
}

QString consentsText()
{
    return JsonRead::dumpCompact(legalConsents());
}

class AuthRepositoryTest : public ::testing::Test {
protected:
    // GoogleTest creates a new test object for each test, so stored tokens, the legal source and
    // recorded requests do not carry over from one test to the next.
    AuthApiFixture f;

    void SetUp() override
    {
        // The answer is a full session even for calls that return none, such as sendSms(). Tests
        // about requests can thus leave the answer alone.
        f.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/"), always(FakeResponse::envelope(sessionData())));
    }
};

// One row per call and flavour. Page sign-ins, setup and binding go to v1 without the stored
// token; in the consent flavour they go to v2, wrapped with the legal proof and with the token.
// Registration is the same in both flavours: v2, proof and token.
TEST_F(AuthRepositoryTest, EveryEndpointInBothFlavoursSendsItsBodyInOrder)
{
    using Call = std::function<QCoro::Task<void>(const AuthRepository &)>;
    // Calls with different result types are brought to the one Call type by awaiting the result
    // and dropping it, so they fit in one table.
    const auto session = [](auto makeTask) -> Call {
        // This lambda is a coroutine, and its capture lives in the lambda object, not in the
        // coroutine frame. The Call must therefore outlive the run, which holds here because cases
        // keeps it until the loop is over.
        return [makeTask](const AuthRepository &repository) -> QCoro::Task<void> {
            auto task = makeTask(repository);
            co_await std::move(task);
        };
    };
    struct Case {
        const char *name;
        bool currentPage;
        Call call;
        QString method;
        QString path;
        QString body;
        bool bearer;
    };
    // Left without its closing brace on purpose, like the SMS and provider fields: the page rows
    // add only the brace, the consent rows first append the consents list.
    const QString passwordFields
        = QStringLiteral(R"({"auth_request_id":"ID","login_type":"password","phone_country_code":"+86",)"
                         R"("phone":"13800138000","password":"Secret123")");
    const QString smsFields = QStringLiteral(R"({"auth_request_id":"ID","login_type":"sms","phone_country_code":"+86",)"
                                             R"("phone":"13800138000","sms_code":"123456")");
    // The credential travels as a string, so the JSON passed in arrives with escaped quotes and
    // not as a nested object.
    const QString providerFields = QStringLiteral(
        R"({"auth_request_id":"ID","login_type":"provider","provider":"weixin","provider_credential":"{\"a\":1}")");
    // Complete with its brace, since registration carries the consents in both flavours.
    const QString registerFields
        = QStringLiteral(R"({"auth_request_id":"ID","phone_country_code":"+86","phone":"13800138000",)"
                         R"("sms_code":"123456","password":"Secret123","consents":%1})")
              .arg(consentsText());
    // Setup and binding send no consents list. In the consent flavour their fields stay the same,
    // and only the wrapping, the path and the token differ.
    const QString setupFields
        = QStringLiteral(R"({"auth_request_id":"ID","password_setup_token":"setup-tok","password":"Secret123"})");
    const QString bindFields = QStringLiteral(R"({"auth_request_id":"ID","state_token":"state-tok",)"
                                              R"("phone_country_code":"+86","phone":"13800138000",)"
                                              R"("sms_code":"123456","password":"Secret123"})");

    const Call password = session([](const AuthRepository &r) { return r.passwordLogin(true, kPhone, QStringLiteral("Secret123")); });
    const Call sms = session([](const AuthRepository &r) { return r.smsLogin(true, kPhone, QStringLiteral("123456")); });
    const Call provider = session([](const AuthRepository &r) {
        return r.providerLogin(true, QStringLiteral("weixin"), QStringLiteral(R"({"a":1})"));
    });
    const Call registration = session([](const AuthRepository &r) {
        return r.registerAccount(true, kPhone, QStringLiteral("Secret123"), QStringLiteral("123456"));
    });
    const Call setup = session(
        [](const AuthRepository &r) { return r.setupPassword(QStringLiteral("Secret123"), QStringLiteral("setup-tok")); });
    const Call bind = session([](const AuthRepository &r) {
        return r.bindProviderPhone(
            kPhone, QStringLiteral("Secret123"), QStringLiteral("123456"), QStringLiteral("state-tok"));
    });
    // These calls already return a task without a result, so they need no wrapping by session().
    const auto smsCode = [](const char *scene) {
        return [scene](const AuthRepository &r) { return r.sendSms(kPhone, QString::fromLatin1(scene)); };
    };
    const QString smsCodeBody = QStringLiteral(R"({"phone_country_code":"+86","phone":"13800138000","scene":"%1"})");
    const QString post = QStringLiteral("POST");

    // SMS codes go to v1 without a proof in both flavours, but the token varies. In the page
    // flavour the scenes "sign_in" and "provider_phone_binding" go without it and "sign_up" with
    // it; in the consent flavour "sign_in" carries it too.
    const std::vector<Case> cases = {
        { "page password", true, password, post, "/api/v1/auth/sessions", passwordFields + "}", false },
        { "page sms", true, sms, post, "/api/v1/auth/sessions", smsFields + "}", false },
        { "page provider", true, provider, post, "/api/v1/auth/sessions", providerFields + "}", false },
        { "page setup", true, setup, post, "/api/v1/auth/password-setups", setupFields, false },
        { "page binding", true, bind, post, "/api/v1/auth/provider-phone-bindings", bindFields, false },
        { "page register", true, registration, post, "/api/v2/auth/registrations", consentBody(registerFields), true },
        { "consent password", false, password, post, "/api/v2/auth/sessions",
            consentBody(passwordFields + ",\"consents\":" + consentsText() + "}"), true },
        { "consent sms", false, sms, post, "/api/v2/auth/sessions",
            consentBody(smsFields + ",\"consents\":" + consentsText() + "}"), true },
        { "consent provider", false, provider, post, "/api/v2/auth/sessions",
            consentBody(providerFields + ",\"consents\":" + consentsText() + "}"), true },
        { "consent setup", false, setup, post, "/api/v2/auth/password-setups", consentBody(setupFields), true },
        { "consent binding", false, bind, post, "/api/v2/auth/provider-phone-bindings", consentBody(bindFields),
            true },
        { "consent register", false, registration, post, "/api/v2/auth/registrations", consentBody(registerFields),
            true },
        { "page sign-in code", true, smsCode("sign_in"), post, "/api/v1/auth/sms-codes", smsCodeBody.arg("sign_in"),
            false },
        { "page binding code", true, smsCode("provider_phone_binding"), post, "/api/v1/auth/sms-codes",
            smsCodeBody.arg("provider_phone_binding"), false },
        { "page sign-up code", true, smsCode("sign_up"), post, "/api/v1/auth/sms-codes", smsCodeBody.arg("sign_up"),
            true },
        { "consent sign-in code", false, smsCode("sign_in"), post, "/api/v1/auth/sms-codes",
            smsCodeBody.arg("sign_in"), true },
        { "reset", false,
            [](const AuthRepository &r) {
                // The new password is passed before the code but follows it in the body. No
                // auth_request_id is sent.
                return r.resetPasswordBySms(kPhone, QStringLiteral("NewPass99"), QStringLiteral("654321"));
            },
            post, "/api/v1/auth/password-resets",
            R"({"phone_country_code":"+86","phone":"13800138000","sms_code":"654321","new_password":"NewPass99"})",
            true },
        { "change password", true,
            [](const AuthRepository &r) {
                // The new password is the first argument and the old one the second, while the
                // body lists the old one first. Both are plain strings, so swapping them would
                // compile.
                return r.changePassword(QStringLiteral("NewPass99"), QStringLiteral("OldPass11"));
            },
            QStringLiteral("PUT"), "/api/v1/me/password",
            R"({"verification_method":"password","old_password":"OldPass11","new_password":"NewPass99"})", true },
        { "bind provider", false,
            [](const AuthRepository &r) {
                return r.bindCurrentUserProvider(QStringLiteral("douyin"), QStringLiteral("{}"));
            },
            post, "/api/v1/me/auth-providers", R"({"provider":"douyin","provider_credential":"{}"})", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by all rows, so the previous row's request has to go before this
        // one is counted.
        f.server().clear();
        // A named object that lives through the run, because the coroutine holds the repository by
        // reference.
        const AuthRepository repository = f.repository(c.currentPage);
        runTask(c.call(repository));
        // Stops the test here if nothing was sent, since first() needs a list that is not empty.
        ASSERT_EQ(f.server().requests().size(), 1);
        const RecordedRequest &request = f.server().requests().first();
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(sentBody(request), c.body);
        // Earlier rows were answered with another access token. Still expecting kOldAccess shows
        // that the repository does not put a received session into the store itself.
        EXPECT_EQ(request.header("Authorization"), c.bearer ? ("Bearer " + kOldAccess).toUtf8() : QByteArray());
        EXPECT_FALSE(request.hasHeader("Idempotency-Key"));
    }
}

TEST_F(AuthRepositoryTest, PhoneIsNormalisedOnlyForThePlusPrefix)
{
    // Blanks go first, including the full-width one and the tab, then one leading "+86". Without
    // the plus, "86" stays part of the number; a doubled prefix loses only its first half; hyphens
    // are kept.
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral(" +86 138 0013 8000 "), QStringLiteral("13800138000") },
        { QStringLiteral("\u3000+8613800138000\t"), QStringLiteral("13800138000") },
        { QStringLiteral("86 13800138000"), QStringLiteral("8613800138000") },
        { QStringLiteral("+86+8613800138000"), QStringLiteral("+8613800138000") },
        { QStringLiteral("138-0013-8000"), QStringLiteral("138-0013-8000") },
    };
    for (const auto &[typed, sent] : cases) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(AuthRepository::normalizePhone(typed), sent);
    }
}

// The same repository and the same arguments are used twice, so the id has to be drawn for each
// call and not once per repository or input.
TEST_F(AuthRepositoryTest, EveryTapDrawsANewRequestId)
{
    const AuthRepository repository = f.repository(true);
    runTask(repository.passwordLogin(true, kPhone, QStringLiteral("Secret123")));
    runTask(repository.passwordLogin(true, kPhone, QStringLiteral("Secret123")));
    ASSERT_EQ(f.server().requests().size(), 2);
    const Json first = f.server().requests()[0].json->at("auth_request_id");
    const Json second = f.server().requests()[1].json->at("auth_request_id");
    EXPECT_TRUE(isUuidV4(first));
    EXPECT_TRUE(isUuidV4(second));
    EXPECT_NE(first, second);
}

// The refusals have to come from the client before any request is made. First the user's agreement
// is missing, then the accepted legal release.
TEST_F(AuthRepositoryTest, MissingAgreementOrConsentSendsNothing)
{
    const auto expectRefusal = [this](QCoro::Task<AuthSessionResult> task, const QString &message) {
        try {
            (void)runTask(std::move(task));
            ADD_FAILURE() << "expected a refusal";
        } catch (const ClientError &error) {
            // A refusal may belong to the auth or the legal domain, so both are accepted here; the
            // exact message below tells the cases apart.
            EXPECT_TRUE(error.is(ClientError::Domain::Auth, ClientError::Kind::State)
                || error.is(ClientError::Domain::Legal, ClientError::Kind::State));
            EXPECT_EQ(error.message(), message);
        }
        // The requests are not cleared between the refusals, so one that slipped out would fail
        // this check and the later ones too.
        EXPECT_TRUE(f.server().requests().isEmpty());
    };
    const AuthRepository page = f.repository(true);
    expectRefusal(page.passwordLogin(false, kPhone, QStringLiteral("x")),
        QStringLiteral("Explicit login agreement required"));
    const AuthRepository consent = f.repository(false);
    expectRefusal(consent.passwordLogin(false, kPhone, QStringLiteral("x")),
        QStringLiteral("Explicit login consent required"));
    expectRefusal(consent.registerAccount(false, kPhone, QStringLiteral("x"), QStringLiteral("1")),
        QStringLiteral("Explicit login consent required"));

    // Replaced before the next repositories are created. They are called with the agreement given,
    // so only the missing release can stop them.
    f.legal = AuthLegalSource::unaccepted();
    const AuthRepository unaccepted = f.repository(false);
    expectRefusal(unaccepted.passwordLogin(true, kPhone, QStringLiteral("x")),
        QStringLiteral("Explicit consent required"));
    // setupPassword() takes no agreement flag, so the legal source alone decides.
    expectRefusal(unaccepted.setupPassword(QStringLiteral("x"), QStringLiteral("t")),
        QStringLiteral("Explicit consent required"));
    // Registration sends the legal proof in the page flavour as well, and so needs an accepted
    // release there too.
    const AuthRepository pageWithoutRelease = f.repository(true);
    expectRefusal(pageWithoutRelease.registerAccount(true, kPhone, QStringLiteral("x"), QStringLiteral("1")),
        QStringLiteral("Explicit consent required"));
}

TEST_F(AuthRepositoryTest, AnonymousSignInIsNeverRefreshed)
{
    // A 401 is the kind of answer that could start a token refresh. For a sign-in sent without the
    // stored token it has to reach the caller as the error it is.
    f.server().on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/sessions"),
        FakeResponse::json(401, Json { { "code", 40101 }, { "message", "密码错误" } }));
    const AuthRepository repository = f.repository(true);
    try {
        (void)runTask(repository.passwordLogin(true, kPhone, QStringLiteral("Secret123")));
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
        EXPECT_EQ(error.code(), 40101);
    }
    // The failure is the end of the call: anything it would send again has been queued by now.
    testsupport::runUntilSettled();
    // A single request means neither a refresh nor a repeated sign-in took place.
    ASSERT_EQ(f.server().requests().size(), 1);
    EXPECT_FALSE(f.server().requests().first().hasHeader("Authorization"));
    // The older session must survive a failed sign-in: neither cleared nor replaced.
    ASSERT_TRUE(f.tokens->tokens);
    EXPECT_EQ(f.tokens->tokens->accessToken, kOldAccess);
}

TEST_F(AuthRepositoryTest, DecodingFailuresBecomeTheClientsInvalidResponse)
{
    // Each of these copies spoils one field of an otherwise valid session, so the failure can be
    // put down to that field.
    Json badExpiry = sessionData();
    badExpiry["access_expires_at"] = "yesterday";
    Json noToken = sessionData();
    noToken.erase("access_token");
    Json numericStep = sessionData();
    numericStep["next_step"] = 3;
    Json noUser = sessionData();
    noUser.erase("user");
    Json badUser = sessionData();
    badUser["user"]["status"] = 1;
    // Tokens the HTTP client could not send back in a header.
    auto withToken = [](const char *key, const char *value) {
        Json data = sessionData();
        data[key] = value;
        return data;
    };
    // Two messages are told apart. A missing or mistyped field gives the data type message, while
    // a value of the right type but unusable form, such as the expiry "yesterday" or a token with
    // a line break, gives the format message. Data that is no object at all also counts as a
    // format failure.
    const std::vector<std::tuple<const char *, Json, QString>> cases = {
        { "data not an object", Json::array(), QStringLiteral("服务器返回数据格式异常") },
        { "malformed access expiry", badExpiry, QStringLiteral("服务器返回数据格式异常") },
        { "missing access token", noToken, QStringLiteral("服务器返回数据类型异常") },
        { "numeric next step", numericStep, QStringLiteral("服务器返回数据类型异常") },
        { "missing user", noUser, QStringLiteral("服务器返回数据类型异常") },
        { "mistyped user field", badUser, QStringLiteral("服务器返回数据类型异常") },
        { "access token with CR LF", withToken("access_token", "abc\r\nX-Injected: 1"),
            QStringLiteral("服务器返回数据格式异常") },
        { "access token with a space", withToken("access_token", "abc def"), QStringLiteral("服务器返回数据格式异常") },
        { "access token with a control character", withToken("access_token", "abc\x01"),
            QStringLiteral("服务器返回数据格式异常") },
        { "access token with Chinese", withToken("access_token", "令牌"), QStringLiteral("服务器返回数据格式异常") },
        { "refresh token with LF", withToken("refresh_token", "r1\n"), QStringLiteral("服务器返回数据格式异常") },
    };
    const AuthRepository repository = f.repository(true);
    for (const auto &[name, data, message] : cases) {
        SCOPED_TRACE(name);
        f.server().on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/sessions"), FakeResponse::envelope(data));
        try {
            (void)runTask(repository.passwordLogin(true, kPhone, QStringLiteral("Secret123")));
            ADD_FAILURE() << "expected a failure";
        } catch (const ApiException &error) {
            // Whatever went wrong while decoding, the caller sees an ApiException of one type and
            // only the message varies.
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(error.message(), message);
        }
    }
}

// An SMS sign-in can end in a session, a request to set a password or a request to bind a phone.
// The three flags of a case say which of these the result must report.
TEST_F(AuthRepositoryTest, SmsAnswersThatAreNotYetASession)
{
    struct Case {
        const char *name;
        Json data;
        bool session;
        bool setup;
        bool binding;
    };
    // A session answer need not name its status; erasing the key makes sure that this one does
    // not.
    Json noStatus = sessionData();
    noStatus.erase("authentication_status");
    // The status alone is not enough. Setup also needs a password_setup_token that is not empty,
    // and the binding row without a provider shows that state_token alone does not do. Such
    // incomplete answers report none of the three outcomes, yet the call ends without an
    // exception.
    const std::vector<Case> cases = {
        { "setup requested", Json { { "authentication_status", "password_setup_required" }, { "password_setup_token", "pst" } },
            false, true, false },
        { "setup without token",
            Json { { "authentication_status", "password_setup_required" }, { "password_setup_token", "" } }, false,
            false, false },
        { "binding requested",
            Json { { "authentication_status", "phone_binding_required" }, { "state_token", "st" },
                { "provider", "weixin" }, { "state_expires_at", "not a date" } },
            false, false, true },
        { "binding without provider",
            Json { { "authentication_status", "phone_binding_required" }, { "state_token", "st" } }, false, false,
            false },
        { "no status is a session", noStatus, true, false, false },
    };
    const AuthRepository repository = f.repository(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.server().on(QStringLiteral("POST"), QStringLiteral("/api/v1/auth/sessions"), FakeResponse::envelope(c.data));
        const ProviderLoginResult result = runTask(repository.smsLogin(true, kPhone, QStringLiteral("123456")));
        EXPECT_EQ(result.session.has_value(), c.session);
        EXPECT_EQ(result.requiresPasswordSetup(), c.setup);
        EXPECT_EQ(result.requiresPhoneBinding(), c.binding);
        // The state_expires_at "not a date" reads as absent, whereas a malformed access_expires_at
        // of a session is refused in the test above.
        EXPECT_FALSE(result.stateExpiresAt.has_value());
        // Only a case with a session can be looked into further. The token type and the status
        // checked here are not in the answer, so they are the decoder's defaults.
        if (result.session) {
            EXPECT_EQ(result.session->tokenType, QStringLiteral("Bearer"));
            EXPECT_EQ(result.session->authenticationStatus, QStringLiteral("authenticated"));
            EXPECT_EQ(result.session->user.id, QStringLiteral("42"));
        }
    }
}

TEST_F(AuthRepositoryTest, CurrentUserFoldsProfileAndCreatorIntoTheRecord)
{
    // The nickname is given twice with different values, to show that the one in the profile wins
    // over the top-level one.
    const Json data = Json { { "id", "42" }, { "status", "normal" }, { "nickname", "top-level" },
        { "auth_providers", Json::array({ "weixin" }) },
        { "profile", Json { { "nickname", "小鹿" }, { "avatar_url", "https://cdn.example/a.png" } } },
        { "creator", Json { { "id", 77 }, { "status", "pending" } } } };
    f.server().on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(data));
    const QNUser user = runTask(f.repository(false).loadCurrentUser());
    EXPECT_EQ(user.nickname, QStringLiteral("小鹿"));
    EXPECT_EQ(user.avatarUrl, QStringLiteral("https://cdn.example/a.png"));
    // The profile names neither an avatar asset nor a version: the first stays absent, the second
    // becomes 0.
    EXPECT_EQ(user.avatarAssetId, std::nullopt);
    EXPECT_EQ(user.profileVersion, 0);
    // A pending creator does not count as a creator, but the id and the status are still kept. The
    // number 77 becomes the text "77".
    EXPECT_FALSE(user.creator);
    EXPECT_EQ(user.creatorId, QStringLiteral("77"));
    EXPECT_EQ(user.creatorStatus, QStringLiteral("pending"));
    EXPECT_EQ(user.authProviders, QStringList { QStringLiteral("weixin") });
    EXPECT_EQ(f.server().requests().first().header("Authorization"), ("Bearer " + kOldAccess).toUtf8());

    Json active = data;
    // The copy changes only the version and the creator, and decodeCurrentUser() is called
    // directly, so these cases need no server.
    active["profile"]["version"] = 5;
    active["creator"] = Json { { "id", "c-9" }, { "status", "active" } };
    const QNUser creator = AuthRepository::decodeCurrentUser(active);
    EXPECT_TRUE(creator.creator);
    EXPECT_EQ(creator.profileVersion, 5);
    Json notObject = data;
    // A creator that is not an object is treated as no creator at all, without an error.
    notObject["creator"] = "yes";
    const QNUser none = AuthRepository::decodeCurrentUser(notObject);
    EXPECT_FALSE(none.creator);
    EXPECT_EQ(none.creatorId, std::nullopt);
    EXPECT_EQ(none.creatorStatus, std::nullopt);

    // The profile, unlike the creator, is required: without it the whole answer is refused, even
    // though a nickname stands at the top level.
    Json noProfile = data;
    noProfile.erase("profile");
    f.server().on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(noProfile));
    try {
        (void)runTask(f.repository(false).loadCurrentUser());
        ADD_FAILURE() << "expected a failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("服务器返回数据格式异常"));
    }
}

// The written form has a fixed set and order of keys, and absent values appear as null instead of
// being left out.
TEST(AuthSessionResultTest, JsonFormKeepsTheNineKeysInOrder)
{
    Json data = sessionData();
    // The time is written back in UTC with milliseconds: 03:04:05 at +08:00 is 19:04:05 on the day
    // before.
    data["access_expires_at"] = "2026-01-02T03:04:05+08:00";
    const AuthSessionResult result = AuthSessionResult::fromJson(data);
    EXPECT_EQ(JsonRead::dumpCompact(result.toJson()),
        QStringLiteral(R"({"authentication_status":"authenticated","session_id":null,"access_token":"new-access-1",)"
                       R"("refresh_token":"new-refresh-1","token_type":"Bearer",)"
                       R"("access_expires_at":"2026-01-01T19:04:05.000Z","refresh_expires_at":null,)"
                       R"("next_step":"complete_profile","user":%1})")
            .arg(JsonRead::dumpCompact(result.user.toJson())));
    // Reading the written form back must give an equal result, so fromJson() has to accept the
    // nulls that toJson() writes.
    EXPECT_EQ(AuthSessionResult::fromJson(result.toJson()), result);
    // Equal results need equal hashes, or a hash container would not find them again.
    EXPECT_EQ(qHash(AuthSessionResult::fromJson(result.toJson())), qHash(result));
}

} // namespace
