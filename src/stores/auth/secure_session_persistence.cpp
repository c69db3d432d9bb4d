/*
 * Reads and writes the session as one JSON value, so tokens, scope and refresh request id are
 * replaced together. Save and prepareRefresh read the stored snapshot before they overwrite it, to
 * carry over a request id that belongs to the same refresh token. Load returns a session only when
 * the stored scope equals this one, and otherwise leaves the signed-out marker. The coroutines use
 * members after suspending, so the object must outlive their tasks.
 */
#include "stores/auth/secure_session_persistence.h"

#include "config/app_config.h"
#include "platform/crypto/crypto.h"
#include "platform/storage/secure_store.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <utility>
#include <vector>

namespace {

bool isText(const Json *value)
{
    return value && value->is_string();
}

// "next_step" and "user_id" are text or null (absent reads as null); any other type is a format error.
std::optional<QString> optionalTextField(const Json &object, const char *key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw ClientError::sessionFormat(
            QStringLiteral("Session snapshot field %1 must be text or null").arg(QLatin1String(key)));
    return JsonRead::fromStd(value->get<std::string>());
}

// Lenient counterpart of optionalTextField: a missing object, a missing key and a value of another
// type all read as none, and the caller decides what that means.
std::optional<QString> textField(const std::optional<Json> &object, const char *key)
{
    if (!object)
        return std::nullopt;
    const Json *value = JsonRead::find(*object, key);
    if (!isText(value))
        return std::nullopt;
    return JsonRead::fromStd(value->get<std::string>());
}

} // namespace

SecureSessionPersistence::SecureSessionPersistence(std::shared_ptr<SecureStore> store)
    : SecureSessionPersistence(std::move(store), AppConfig::current().environment, AppConfig::current().apiBaseUrl())
{
}

SecureSessionPersistence::SecureSessionPersistence(std::shared_ptr<SecureStore> store, QString environment, QString apiBase)
    : m_store(std::move(store))
    , m_scope(environment + QLatin1Char('|') + apiBase)
{
}

QString SecureSessionPersistence::snapshotKey()
{
    return QStringLiteral("nuvo_session_v1");
}

QStringList SecureSessionPersistence::legacyKeys()
{
    return { QStringLiteral("nuvo_access_token"), QStringLiteral("nuvo_refresh_token"), QStringLiteral("nuvo_next_step"),
        QStringLiteral("nuvo_user_id") };
}

QCoro::Task<std::optional<Json>> SecureSessionPersistence::readSnapshot()
{
    const std::optional<QString> text = co_await m_store->read(snapshotKey());
    if (!text)
        co_return std::nullopt;
    Json decoded;
    try {
        // Parse failures are turned into the session format error, so callers meet one kind of
        // error for damaged content.
        decoded = JsonRead::parse(text->toUtf8());
    } catch (const JsonFormatError &error) {
        throw ClientError::sessionFormat(QString::fromUtf8(error.what()));
    }
    const Json *version = JsonRead::find(decoded, "version");
    // Only the integer 1 passes; the text "1" or the number 1.0 is refused.
    if (!version || !version->is_number_integer() || version->get<qint64>() != 1)
        throw ClientError::sessionFormat(QStringLiteral("Unsupported session snapshot"));
    co_return decoded;
}

QCoro::Task<std::optional<AuthTokenSnapshot>> SecureSessionPersistence::load()
{
    const std::optional<Json> stored = co_await readSnapshot();
    if (stored) {
        // Checked before the scope, because the marker carries none: it would otherwise count as
        // another server's snapshot and be written again on every load.
        const Json *signedOut = JsonRead::find(*stored, "signed_out");
        if (signedOut && signedOut->is_boolean() && signedOut->get<bool>())
            co_return std::nullopt;
    }
    // A missing scope compares unequal to m_scope, so an unstamped snapshot is treated like one
    // from another server.
    if (stored && textField(stored, "environment_scope") == m_scope) {
        const std::optional<QString> access = textField(stored, "access_token");
        const std::optional<QString> refresh = textField(stored, "refresh_token");
        // With the right scope, a missing or empty token is damage rather than a sign-out, so it
        // throws and the stored value is not replaced.
        if (!access || access->isEmpty() || !refresh || refresh->isEmpty())
            throw ClientError::sessionFormat(QStringLiteral("Incomplete session snapshot"));
        AuthTokenSnapshot snapshot;
        snapshot.accessToken = *access;
        snapshot.refreshToken = *refresh;
        // An absent or null step becomes "entry_home", while an absent user id stays none.
        snapshot.nextStep = optionalTextField(*stored, "next_step").value_or(QStringLiteral("entry_home"));
        snapshot.userId = optionalTextField(*stored, "user_id");
        co_return snapshot;
    }
    // Nothing usable for this server: leave the signed-out marker so the next start reads a decision.
    co_await clear();
    co_return std::nullopt;
}

Json SecureSessionPersistence::encode(const AuthTokenSnapshot &snapshot) const
{
    Json object = Json::object();
    object["version"] = 1;
    object["environment_scope"] = JsonRead::toStd(m_scope);
    object["access_token"] = JsonRead::toStd(snapshot.accessToken);
    object["refresh_token"] = JsonRead::toStd(snapshot.refreshToken);
    object["next_step"] = JsonRead::toStd(snapshot.nextStep);
    // Written as null when there is no user id, which optionalTextField reads back as none.
    object["user_id"] = snapshot.userId ? Json(JsonRead::toStd(*snapshot.userId)) : Json(nullptr);
    return object;
}

std::optional<QString> SecureSessionPersistence::keptRequestId(
    const std::optional<Json> &stored, const QString &refreshToken) const
{
    // With nothing stored, or only the signed-out marker, both fields read as none and no id is
    // kept. Example: an id stored with token "r1" is returned for "r1" but not for "r2".
    if (textField(stored, "environment_scope") != m_scope || textField(stored, "refresh_token") != refreshToken)
        return std::nullopt;
    return textField(stored, "refresh_request_id");
}

QCoro::Task<void> SecureSessionPersistence::save(AuthTokenSnapshot snapshot)
{
    const std::optional<Json> stored = co_await readSnapshot();
    Json object = encode(snapshot);
    // The write below replaces the whole value, so without this step saving the same refresh token
    // again would lose its pending request id.
    if (const auto requestId = keptRequestId(stored, snapshot.refreshToken))
        object["refresh_request_id"] = JsonRead::toStd(*requestId);
    co_await m_store->write(snapshotKey(), JsonRead::dumpCompact(object));
    co_await removeLegacyKeys();
}

QCoro::Task<QString> SecureSessionPersistence::prepareRefresh(AuthTokenSnapshot snapshot)
{
    const std::optional<Json> stored = co_await readSnapshot();
    if (const auto requestId = keptRequestId(stored, snapshot.refreshToken))
        co_return *requestId;
    // A new id is made only when none is kept, so repeated calls for one refresh token return the
    // same id.
    const QString requestId = Crypto::uuidV4();
    Json object = encode(snapshot);
    object["refresh_request_id"] = JsonRead::toStd(requestId);
    // Stored before it is returned: if the write fails the caller gets the error and no id, and
    // after a restart the same token finds this id again.
    co_await m_store->write(snapshotKey(), JsonRead::dumpCompact(object));
    co_return requestId;
}

QCoro::Task<void> SecureSessionPersistence::clear()
{
    Json marker = Json::object();
    marker["version"] = 1;
    marker["signed_out"] = true;
    // The marker goes first; if this write fails, the error passes on and the legacy keys are left
    // as they were.
    co_await m_store->write(snapshotKey(), JsonRead::dumpCompact(marker));
    co_await removeLegacyKeys();
}

QCoro::Task<void> SecureSessionPersistence::removeLegacyKeys()
{
    // Started together (tasks are eager), then each awaited; a leftover legacy key does no harm.
    std::vector<QCoro::Task<void>> removals;
    for (const QString &key : legacyKeys())
        removals.push_back(m_store->remove(key));
    for (auto &removal : removals) {
        // The try sits inside the loop, so one failed removal does not keep the others from being
        // awaited.
        try {
            co_await std::move(removal);
        } catch (...) {
        }
    }
}
