/*
 * Builds the stores of the sign-in family over one context and holds the steps that several
 * handlers repeat. A handler usually gets the phone from phoneOf(), proves it by password or
 * requireSmsCode(), and ends in startSession(). The route handlers keep references to this object,
 * so it must outlive the router's use of them.
 */
#include "api/auth/auth_services.h"

#include "api/auth/auth_request_body.h"
#include "api/auth/auth_rules.h"
#include "api/auth/session_answer.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_request.h"
#include "store/account_store.h"

AuthServices::AuthServices(ServerContext &context)
    : context(context)
    , releases(sampleWorld::document(QStringLiteral("legal")))
    , consents(context.db)
    , smsCodes(context.db)
    , setups(context.db)
{
}

// Accounts, codes and throttle entries are looked up by this normalised form, so handlers must not
// use the raw field instead.
QString AuthServices::phoneOf(const AuthRequestBody &body)
{
    authRules::requireCountryCode(body.optionalText("phone_country_code"));
    const QString phone = authRules::normalizedPhone(body.text("phone"));
    authRules::requireMobile(phone);
    return phone;
}

void AuthServices::requireSmsCode(const AuthRequestBody &body, const QString &phone, const QString &scene)
{
    const QString code = body.text("sms_code");
    // A code of the wrong shape gets a plain 400 here and does not reach the store.
    authRules::requireSmsCode(code);
    if (!smsCodes.consume(phone, scene, code, times::nowMs()))
        throw authRules::wrongSmsCode();
}

Json AuthServices::startSession(const ApiRequest &request, const AuthRequestBody &body, const Account &account)
{
    // Only a body read under "/api/v2/" has a proof, so flat requests start a session without a
    // consent record.
    if (body.proof())
        consents.record(account.id, QStringLiteral("bootstrap"), *body.proof());
    return SessionAnswer::start(context, account, QString::fromUtf8(request.header("X-Device-Id")).trimmed().left(128));
}
