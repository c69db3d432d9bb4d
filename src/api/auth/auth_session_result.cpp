/*
 * Converts a sign-in answer between JSON and the session record, and hashes that record. Decoding
 * is strict and all or nothing: the first bad field throws, and no partly filled result gets out.
 * Optional values keep the record's defaults or stay empty, while tokens, next step and user are
 * required. toJson writes under the keys that fromJson reads, with null for what is absent.
 */
#include "api/auth/auth_session_result.h"

#include "platform/session/auth_token_snapshot.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <QHashFunctions>

#include <string>

namespace {

// Absent or null: none. Another type is a type error; a text that is no date-time a format error, which fails the
// whole answer (a session whose expiry cannot be read is not one to keep).
std::optional<Instant> strictInstant(const Json &object, std::string_view key)
{
    const std::optional<QString> text = JsonRead::typedOptionalString(object, key);
    if (!text)
        return std::nullopt;
    const std::optional<Instant> instant = Instant::parseIso(*text);
    if (!instant)
        throw JsonFormatError("AuthSessionResult." + std::string(key) + " is not an ISO-8601 date-time");
    return instant;
}

Json instantJson(const std::optional<Instant> &instant)
{
    return instant ? Json(JsonRead::toStd(instant->toIsoUtc())) : Json();
}

} // namespace

AuthSessionResult AuthSessionResult::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonTypeError("AuthSessionResult must be an object");
    AuthSessionResult result;
    // An absent or null status leaves the record's default "authenticated" in place; token_type
    // below works the same way with "Bearer".
    if (auto status = JsonRead::typedOptionalString(json, "authentication_status"))
        result.authenticationStatus = *status;
    result.sessionId = JsonRead::typedOptionalString(json, "session_id");
    result.accessToken = JsonRead::typedRequiredString(json, "access_token");
    result.refreshToken = JsonRead::typedRequiredString(json, "refresh_token");
    // Accepted, such a token would sign the user in and then fail every request and every later start.
    if (!isHeaderSafeToken(result.accessToken) || !isHeaderSafeToken(result.refreshToken))
        throw JsonFormatError("AuthSessionResult tokens must be visible ASCII text");
    if (auto type = JsonRead::typedOptionalString(json, "token_type"))
        result.tokenType = *type;
    result.accessExpiresAt = strictInstant(json, "access_expires_at");
    result.refreshExpiresAt = strictInstant(json, "refresh_expires_at");
    result.nextStep = JsonRead::typedRequiredString(json, "next_step");
    // Tested here so that a missing user and one of the wrong type end in the same error, before
    // QNUser's own decoding starts.
    const Json *user = JsonRead::find(json, "user");
    if (!user || !user->is_object())
        throw JsonTypeError("AuthSessionResult.user must be an object");
    result.user = QNUser::fromJson(*user);
    return result;
}

Json AuthSessionResult::toJson() const
{
    Json json = Json::object();
    json["authentication_status"] = JsonRead::toStd(authenticationStatus);
    json["session_id"] = JsonRead::textOrNull(sessionId);
    json["access_token"] = JsonRead::toStd(accessToken);
    json["refresh_token"] = JsonRead::toStd(refreshToken);
    json["token_type"] = JsonRead::toStd(tokenType);
    json["access_expires_at"] = instantJson(accessExpiresAt);
    json["refresh_expires_at"] = instantJson(refreshExpiresAt);
    json["next_step"] = JsonRead::toStd(nextStep);
    json["user"] = user.toJson();
    return json;
}

// Covers the fields that equality compares, so equal results hash alike; a field added to the
// record belongs here too if it is to tell hashes apart. The user enters through its compact JSON
// text.
size_t qHash(const AuthSessionResult &result, size_t seed) noexcept
{
    // A missing expiry counts as -1 and a missing session id as empty text. Such a value can share
    // its hash with a real one, which is allowed, because equality still separates them.
    const auto micros = [](const std::optional<Instant> &instant) { return instant ? instant->micros() : -1; };
    return qHashMulti(seed, QStringLiteral("AuthSessionResult"), result.authenticationStatus,
        result.sessionId.value_or(QString()), result.accessToken, result.refreshToken, result.tokenType,
        micros(result.accessExpiresAt), micros(result.refreshExpiresAt), result.nextStep,
        JsonRead::dumpCompact(result.user.toJson()));
}
