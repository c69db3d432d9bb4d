/*
 * Issues a session and lays out the JSON the client receives for it. The session exists as soon as
 * issue() returns, so callers must have finished their own checks before they come here, and each
 * call makes a further session.
 */
#include "api/auth/session_answer.h"

#include "api/auth/account_json.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/account_store.h"
#include "store/session_token_store.h"

Json SessionAnswer::start(ServerContext &context, const Account &account, const QString &deviceId)
{
    const SessionTokenStore::Issued issued = context.sessions.issue(account.id, deviceId);
    Json answer = Json::object();
    answer["authentication_status"] = "authenticated";
    answer["session_id"] = json::utf8(issued.sessionId);
    answer["access_token"] = json::utf8(issued.accessToken);
    answer["refresh_token"] = json::utf8(issued.refreshToken);
    answer["token_type"] = "Bearer";
    answer["access_expires_at"] = json::utf8(times::iso(issued.accessExpiresAt));
    answer["refresh_expires_at"] = json::utf8(times::iso(issued.refreshExpiresAt));
    // An account with no step set is sent to "complete_profile"; any other stored step passes
    // unchanged.
    answer["next_step"] = json::utf8(account.nextStep.isEmpty() ? QStringLiteral("complete_profile") : account.nextStep);
    answer["user"] = AccountJson::currentUser(context, account);
    return answer;
}
