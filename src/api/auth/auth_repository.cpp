/*
 * Turns account operations into requests and their answers into session, provider or user records.
 * The sign-in, registration, setup and phone binding calls fill their fields, let signInRequest
 * choose address, body shape and options by flavour, and pass the outcome to one of two post
 * helpers that differ only in the decoded type. SMS codes, password resets and changes, provider
 * binding and the current user bypass that choice of body and use plain paths. Members are set in
 * the constructor and only read afterwards, and these reads happen before a task first suspends,
 * because the tasks start running when called.
 */
#include "api/auth/auth_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/auth_token_interceptor.h"
#include "api/client/network_client.h"
#include "platform/http/request_ids.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

constexpr char kCountryCode[] = "+86";
constexpr QLatin1StringView kSessionsPath("/auth/sessions");

std::string text(const QString &value)
{
    return JsonRead::toStd(value);
}

// Sign-in requests of the login page's flow go out without a bearer token and are never refreshed or retried.
RequestOverrides anonymousLoginOptions()
{
    RequestOverrides options;
    options.extra[AuthTokenInterceptor::kAnonymousKey] = true;
    return options;
}

NetworkRequestArgs argsOf(Json body, RequestOverrides options = {})
{
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options = std::move(options);
    return args;
}

// Makes a key that was not found an explicit null, so that assigning the result overwrites an
// older value instead of leaving it in place.
Json nullIfAbsent(const Json *value)
{
    return value ? *value : Json();
}

} // namespace

// A request assembled in full before sending. The path is relative to the API base in the
// current-page flavour and a complete address in the consent-bearing one.
struct AuthRepository::Outgoing {
    QString path;
    Json body;
    RequestOverrides options;
};

AuthRepository::AuthRepository(std::shared_ptr<NetworkClient> client, AuthLegalSource legal, bool currentPageLogin)
    : m_client(std::move(client))
    , m_legal(std::move(legal))
    , m_currentPageLogin(currentPageLogin)
{
}

QString AuthRepository::normalizePhone(const QString &phone)
{
    // The order matters: spaces go first so that the prefix test sees the joined text. " +86 138
    // 0000 0000 " becomes "+8613800000000", then "13800000000". Digits are not checked here, and
    // an empty text stays empty.
    QString normalized = Text::trim(phone);
    normalized.remove(QChar(u' '));
    if (normalized.startsWith(QLatin1String("+86")))
        normalized.remove(0, 3);
    return normalized;
}

// Runs first in each login, so a missing agreement throws before a request is built. The caller
// sees the exception when it awaits the task, not at the call itself.
Json AuthRepository::loginConsents(bool agreed) const
{
    if (m_currentPageLogin) {
        if (!agreed)
            throw ClientError::authState(QStringLiteral("Explicit login agreement required"));
        // Null tells signInRequest that there is no consent list to add; the current-page body
        // carries none.
        return Json();
    }
    if (!agreed)
        throw ClientError::authState(QStringLiteral("Explicit login consent required"));
    return m_legal.consents(agreed);
}

// Chooses how a request travels. For a password login the current-page flavour sends the fields as
// they are to "/auth/sessions"; the other sends {"legal_proof": ..., "auth": {the fields,
// "consents"}} to the version 2 address. forceConsent selects the second form even in the
// current-page flavour.
AuthRepository::Outgoing AuthRepository::signInRequest(
    const QString &path, Json fields, const Json &consents, bool forceConsent) const
{
    if (m_currentPageLogin && !forceConsent)
        return Outgoing { path, std::move(fields), anonymousLoginOptions() };
    // With null consents the key is left out altogether rather than sent as null.
    if (!consents.is_null())
        fields["consents"] = consents;
    Json body = Json::object();
    // Throws while no release is accepted, so nothing has been sent at that point. This also holds
    // for operations that pass no consent list.
    body["legal_proof"] = m_legal.proof();
    body["auth"] = std::move(fields);
    // Empty options leave the bearer token and refresh handling at their usual behaviour, unlike
    // the anonymous options above.
    return Outgoing { m_legal.endpoint(m_client->apiBaseUrl(), path), std::move(body), {} };
}

QCoro::Task<AuthSessionResult> AuthRepository::postSession(Outgoing outgoing) const
{
    // The local copy keeps the client alive while the task is suspended, even if this repository
    // is destroyed meanwhile. Nothing after the await may touch a member for the same reason.
    const auto client = m_client;
    NetworkClient::Decoder<AuthSessionResult> decoder
        = [](const Json &data) { return AuthSessionResult::fromJson(ApiDecoders::object(data)); };
    auto request = client->post<AuthSessionResult>(
        std::move(outgoing.path), std::move(decoder), argsOf(std::move(outgoing.body), std::move(outgoing.options)));
    AuthSessionResult result = co_await std::move(request);
    co_return result;
}

// Like postSession, but its decoder also accepts an answer without a session, which asks for a
// further step first.
QCoro::Task<ProviderLoginResult> AuthRepository::postProviderLogin(Outgoing outgoing) const
{
    const auto client = m_client;
    NetworkClient::Decoder<ProviderLoginResult> decoder
        = [](const Json &data) { return ProviderLoginResult::fromJson(ApiDecoders::object(data)); };
    auto request = client->post<ProviderLoginResult>(
        std::move(outgoing.path), std::move(decoder), argsOf(std::move(outgoing.body), std::move(outgoing.options)));
    ProviderLoginResult result = co_await std::move(request);
    co_return result;
}

QCoro::Task<AuthSessionResult> AuthRepository::passwordLogin(bool agreed, QString phone, QString password) const
{
    // Taken before the request id and the fields, so a refusal leaves no half-built request. The
    // parameters are values because they must outlive the caller's arguments once the coroutine
    // suspends.
    const Json consents = loginConsents(agreed);
    Json fields = Json::object();
    fields["auth_request_id"] = text(RequestIds::next());
    fields["login_type"] = "password";
    fields["phone_country_code"] = kCountryCode;
    fields["phone"] = text(normalizePhone(phone));
    fields["password"] = text(password);
    auto request = postSession(signInRequest(kSessionsPath, std::move(fields), consents, false));
    AuthSessionResult result = co_await std::move(request);
    co_return result;
}

// Success does not yet mean signed in: the caller has to look at the result, which may ask for a
// phone binding or a password setup instead of holding a session.
QCoro::Task<ProviderLoginResult> AuthRepository::smsLogin(bool agreed, QString phone, QString smsCode) const
{
    const Json consents = loginConsents(agreed);
    Json fields = Json::object();
    fields["auth_request_id"] = text(RequestIds::next());
    fields["login_type"] = "sms";
    fields["phone_country_code"] = kCountryCode;
    fields["phone"] = text(normalizePhone(phone));
    fields["sms_code"] = text(smsCode);
    auto request = postProviderLogin(signInRequest(kSessionsPath, std::move(fields), consents, false));
    ProviderLoginResult result = co_await std::move(request);
    co_return result;
}

// Shares the sessions path with the password and SMS logins; login_type tells the service which
// fields to expect. As with smsLogin, the result may lack a session.
QCoro::Task<ProviderLoginResult> AuthRepository::providerLogin(
    bool agreed, QString provider, QString providerCredential) const
{
    const Json consents = loginConsents(agreed);
    Json fields = Json::object();
    fields["auth_request_id"] = text(RequestIds::next());
    fields["login_type"] = "provider";
    fields["provider"] = text(provider);
    fields["provider_credential"] = text(providerCredential);
    auto request = postProviderLogin(signInRequest(kSessionsPath, std::move(fields), consents, false));
    ProviderLoginResult result = co_await std::move(request);
    co_return result;
}

QCoro::Task<AuthSessionResult> AuthRepository::registerAccount(
    bool agreed, QString phone, QString password, QString smsCode) const
{
    // loginConsents is not used here because in the current-page flavour it would return null,
    // while registration needs the real consent list in both flavours. The forced consent passed
    // to signInRequest belongs to the same rule, so the two must stay together.
    if (!agreed)
        throw ClientError::authState(QStringLiteral("Explicit login consent required"));
    const Json consents = m_legal.consents(agreed);
    Json fields = Json::object();
    fields["auth_request_id"] = text(RequestIds::next());
    fields["phone_country_code"] = kCountryCode;
    fields["phone"] = text(normalizePhone(phone));
    fields["sms_code"] = text(smsCode);
    fields["password"] = text(password);
    auto request
        = postSession(signInRequest(QStringLiteral("/auth/registrations"), std::move(fields), consents, true));
    AuthSessionResult result = co_await std::move(request);
    co_return result;
}

// Follows a login answered with a password setup token and ends in a full session. No agreement is
// asked for again, but the consent-bearing flavour still needs the legal proof and fails without
// one.
QCoro::Task<AuthSessionResult> AuthRepository::setupPassword(QString password, QString passwordSetupToken) const
{
    Json fields = Json::object();
    fields["auth_request_id"] = text(RequestIds::next());
    fields["password_setup_token"] = text(passwordSetupToken);
    fields["password"] = text(password);
    auto request
        = postSession(signInRequest(QStringLiteral("/auth/password-setups"), std::move(fields), Json(), false));
    AuthSessionResult result = co_await std::move(request);
    co_return result;
}

// Follows a login answered with a state token: the token ties this phone and code to the earlier
// provider sign-in. The consent rules are those of setupPassword.
QCoro::Task<AuthSessionResult> AuthRepository::bindProviderPhone(
    QString phone, QString password, QString smsCode, QString stateToken) const
{
    Json fields = Json::object();
    fields["auth_request_id"] = text(RequestIds::next());
    fields["state_token"] = text(stateToken);
    fields["phone_country_code"] = kCountryCode;
    fields["phone"] = text(normalizePhone(phone));
    fields["sms_code"] = text(smsCode);
    fields["password"] = text(password);
    auto request = postSession(
        signInRequest(QStringLiteral("/auth/provider-phone-bindings"), std::move(fields), Json(), false));
    AuthSessionResult result = co_await std::move(request);
    co_return result;
}

QCoro::Task<void> AuthRepository::sendSms(QString phone, QString scene) const
{
    const auto client = m_client;
    Json body = Json::object();
    body["phone_country_code"] = kCountryCode;
    body["phone"] = text(normalizePhone(phone));
    body["scene"] = text(scene);
    // Only these two scenes belong to the login page's flow. In the current-page flavour "sign_in"
    // goes out anonymously, while "password_reset" keeps the ordinary options; in the other
    // flavour every scene does.
    const bool anonymous = m_currentPageLogin
        && (scene == QLatin1String("sign_in") || scene == QLatin1String("provider_phone_binding"));
    auto request = client->postEmpty(
        QStringLiteral("/auth/sms-codes"), std::move(body), anonymous ? anonymousLoginOptions() : RequestOverrides {});
    co_await std::move(request);
}

QCoro::Task<void> AuthRepository::sendLoginSms(QString phone) const
{
    auto request = sendSms(std::move(phone), QStringLiteral("sign_in"));
    co_await std::move(request);
}

QCoro::Task<void> AuthRepository::resetPasswordBySms(QString phone, QString newPassword, QString smsCode) const
{
    const auto client = m_client;
    Json body = Json::object();
    body["phone_country_code"] = kCountryCode;
    body["phone"] = text(normalizePhone(phone));
    body["sms_code"] = text(smsCode);
    body["new_password"] = text(newPassword);
    auto request = client->postEmpty(QStringLiteral("/auth/password-resets"), std::move(body));
    co_await std::move(request);
}

// The new password comes first, then the old one. Both are QString, so swapped arguments would
// still compile.
QCoro::Task<void> AuthRepository::changePassword(QString newPassword, QString oldPassword) const
{
    const auto client = m_client;
    Json body = Json::object();
    body["verification_method"] = "password";
    body["old_password"] = text(oldPassword);
    body["new_password"] = text(newPassword);
    // put needs a decoder, yet the answer's content is irrelevant here: the change counts as done
    // when the request does not throw.
    NetworkClient::Decoder<bool> ignore = [](const Json &) { return true; };
    auto request = client->put<bool>(QStringLiteral("/me/password"), std::move(ignore), argsOf(std::move(body)));
    co_await std::move(request);
}

QCoro::Task<void> AuthRepository::bindCurrentUserProvider(QString provider, QString providerCredential) const
{
    const auto client = m_client;
    Json body = Json::object();
    body["provider"] = text(provider);
    body["provider_credential"] = text(providerCredential);
    auto request = client->postEmpty(QStringLiteral("/me/auth-providers"), std::move(body));
    co_await std::move(request);
}

QCoro::Task<QNUser> AuthRepository::loadCurrentUser() const
{
    const auto client = m_client;
    NetworkClient::Decoder<QNUser> decoder = [](const Json &data) { return decodeCurrentUser(data); };
    auto request = client->get<QNUser>(QStringLiteral("/me"), std::move(decoder));
    QNUser user = co_await std::move(request);
    co_return user;
}

QNUser AuthRepository::decodeCurrentUser(const Json &data)
{
    const Json &envelope = ApiDecoders::object(data);
    const Json *profile = JsonRead::find(envelope, "profile");
    if (!profile || !profile->is_object())
        throw JsonFormatError("/me data lacks the profile object");
    const Json *found = JsonRead::find(envelope, "creator");
    // A creator that is missing, null or not an object is treated as no creator, whereas a bad
    // profile above fails the whole answer.
    const Json *creator = found && found->is_object() ? found : nullptr;

    // Works on a copy: the pointers found above and below refer to the received data, so they stay
    // valid when "creator" is overwritten in the copy.
    Json user = envelope;
    // The profile wins even when it lacks a key: a top-level nickname is then replaced by null,
    // not kept.
    user["nickname"] = nullIfAbsent(JsonRead::find(*profile, "nickname"));
    user["avatar_url"] = nullIfAbsent(JsonRead::find(*profile, "avatar_url"));
    user["avatar_asset_id"] = nullIfAbsent(JsonRead::find(*profile, "avatar_asset_id"));
    const Json *version = JsonRead::find(*profile, "version");
    // Zero stands in only for a missing version; an explicit null is passed on as null.
    user["profile_version"] = version ? *version : Json(0);
    const Json *status = creator ? JsonRead::find(*creator, "status") : nullptr;
    // The creator object is replaced by a flag. {"id": "c7", "status": "active"} gives creator
    // true and creator_id "c7"; with another status the flag is false, but id and status are still
    // filled in.
    user["creator"] = status && *status == Json("active");
    const Json *creatorId = creator ? JsonRead::find(*creator, "id") : nullptr;
    user["creator_id"] = creatorId && !creatorId->is_null() ? Json(text(JsonRead::textForm(*creatorId))) : Json();
    user["creator_status"] = nullIfAbsent(status);
    return QNUser::fromJson(user);
}
