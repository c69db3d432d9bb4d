/*
 * Keeps each creator's settings as one JSON document and serves reading, replacing and requesting
 * a change of main interests. Handlers first establish an active creator, then load the document
 * through stored, which creates it when needed, change it in memory and write it back whole. The
 * document carries two versions: "version" guards the settings, "creator_interest_version" the
 * interest requests, so saving settings does not make an interest request stale. Requested
 * interests are kept apart as a pending change, leaving the current ones as they are.
 */
#include "api/me/creator_settings_resource.h"

#include "api/me/interest_catalog.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// The accepted direct message policies; "everyone", the value in defaults, has to remain among
// them.
const QStringList kPolicies { QStringLiteral("everyone"), QStringLiteral("following"), QStringLiteral("mutual"),
    QStringLiteral("closed") };

// A missing account is a 401. An account whose creator status is absent or not "active" gets a
// 404, as though it had no settings.
qint64 settingsCreatorOf(const ServerContext &context, const ApiRequest &request)
{
    const std::optional<Account> account = context.accounts.byId(request.userId());
    if (!account)
        throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
    if (account->extra.value("creator", Json::object()).value("status", std::string()) != "active")
        throw ApiError::notFound(QStringLiteral("创作者身份尚未生效"));
    return account->id;
}

// The starting document for new and seeded creators, without the two versions, which both callers
// add. The list of pairs becomes a JSON object because each pair starts with a string.
Json defaults()
{
    return Json { { "watermark_enabled", true }, { "watermark_position", "bottom_right" },
        { "watermark_content", "user_nickname" }, { "direct_message_policy", "everyone" },
        { "auto_reply_enabled", false }, { "auto_reply_content", nullptr },
        { "certification_type", "verified_creator" }, { "certification_name", "认证创作者" },
        { "main_interest_ids", Json::array() }, { "certified_at", nullptr } };
}

// The stored document of a creator, made from the defaults the first time.
Json stored(ServerContext &context, qint64 userId)
{
    const std::optional<SqlRow> row
        = context.db.row("SELECT document FROM creator_settings WHERE user_id = ?", userId);
    if (row) {
        // Text that does not parse to an object is treated like a missing row: the code falls
        // through and writes the defaults over it. That is why the insert below is an OR REPLACE,
        // as the row may already exist.
        Json document = json::parse(row->text("document").toUtf8()).value_or(Json());
        if (document.is_object())
            return document;
    }
    Json document = defaults();
    document["version"] = 1;
    document["creator_interest_version"] = 1;
    context.db.run("INSERT OR REPLACE INTO creator_settings (user_id, document) VALUES (?, ?)", userId,
        QString::fromStdString(document.dump()));
    return document;
}

// Overwrites the whole document, so pass one obtained from stored with the changes applied; a
// partial document would lose the other keys. It is an update, and stored has made sure that there
// is a row.
void store(ServerContext &context, qint64 userId, const Json &document)
{
    context.db.run("UPDATE creator_settings SET document = ? WHERE user_id = ?", QString::fromStdString(document.dump()),
        userId);
}

// Gives the interests as the catalog describes them instead of the bare ids. The time of
// submission is kept in the document but not shown.
Json changeJson(const Json &change, const InterestCatalog &interests)
{
    return Json { { "status", change.value("status", "pending") },
        { "interests", interests.interests(change.value("interest_ids", Json::array())) },
        { "review_reason_note", change.value("review_reason_note", Json(nullptr)) } };
}

Json settingsJson(ServerContext &context, qint64 userId, const Json &document, const InterestCatalog &interests)
{
    const std::optional<Account> account = context.accounts.byId(userId);
    Json data = Json::object();
    // Keys copied unchanged, with null for a missing one. A new setting has to be added here to
    // reach the client; storing it is not enough.
    for (const char *key : { "watermark_enabled", "watermark_position", "watermark_content", "direct_message_policy",
             "auto_reply_enabled", "auto_reply_content", "certification_type", "certification_name", "certified_at" })
        data[key] = document.value(key, Json(nullptr));
    // Comes from the account and not from this document, so the settings write below does not
    // change it.
    data["default_publish_visibility"] = account ? account->extra.value("post_visibility", std::string("public"))
                                                 : std::string("public");
    data["main_interests"] = interests.interests(document.value("main_interest_ids", Json::array()));
    const Json change = document.value("pending_interest_change", Json(nullptr));
    data["pending_interest_change"] = change.is_object() ? changeJson(change, interests) : Json(nullptr);
    data["creator_interest_version"] = document.value("creator_interest_version", 1);
    data["certification_expires_at"] = nullptr;
    data["version"] = document.value("version", 1);
    return data;
}

// Reduces request input to a list of strings: ["a", 5] becomes ["a"], and a missing or non-array
// value becomes an empty list, which the caller refuses.
Json idList(const Json &value)
{
    Json ids = Json::array();
    if (value.is_array()) {
        for (const Json &id : value) {
            if (id.is_string())
                ids.push_back(id);
        }
    }
    return ids;
}

} // namespace

void CreatorSettingsResource::createSchema(ServerContext &context)
{
    context.db.exec("CREATE TABLE IF NOT EXISTS creator_settings (user_id INTEGER PRIMARY KEY, document TEXT NOT NULL);"
                    "CREATE TABLE IF NOT EXISTS creator_interest_requests (user_id INTEGER NOT NULL,"
                    " request_key TEXT NOT NULL, PRIMARY KEY (user_id, request_key));");
}

void CreatorSettingsResource::seed(ServerContext &context, const Json &settings)
{
    if (!settings.is_array())
        return;
    for (const Json &entry : settings) {
        Json document = defaults();
        // Seeded values are laid over the defaults, so an entry needs to name just what differs.
        // The user id becomes the row's key instead of part of the document.
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() != "user_id")
                document[it.key()] = it.value();
        }
        // Set after the copy, so versions given in the seed are overridden and each seeded
        // document starts at 1.
        document["version"] = 1;
        document["creator_interest_version"] = 1;
        context.db.run("INSERT OR REPLACE INTO creator_settings (user_id, document) VALUES (?, ?)",
            json::integer(entry, "user_id").value_or(0), QString::fromStdString(document.dump()));
    }
}

void CreatorSettingsResource::registerRoutes(ServerContext &context, const InterestCatalog &interests)
{
    // The handlers copy this pointer and hold the context by reference, so both the catalog and
    // the context have to outlive the router's use of them.
    const InterestCatalog *catalog = &interests;
    context.router.add("GET", v1(QStringLiteral("/me/creator-settings")), [&context, catalog](ApiRequest &request) {
        const qint64 me = settingsCreatorOf(context, request);
        return ApiReply::ok(settingsJson(context, me, stored(context, me), *catalog));
    });
    context.router.add("PUT", v1(QStringLiteral("/me/creator-settings")), [&context, catalog](ApiRequest &request) {
        const qint64 me = settingsCreatorOf(context, request);
        Json document = stored(context, me);
        const std::optional<qint64> expected = request.ifMatchVersion();
        if (!expected)
            throw ApiError(428, 42801, QStringLiteral("缺少 If-Match"));
        // With the document at version 3, a write naming 3 is accepted and stores 4; a second
        // device still naming 3 is then refused and has to reload.
        if (*expected != document.value("version", 1))
            throw ApiError::stale(QStringLiteral("设置已在其他设备更新，请刷新后重试"));
        const QString policy = request.requireText("direct_message_policy");
        if (!kPolicies.contains(policy))
            throw ApiError::badRequest(QStringLiteral("私信设置无效"));
        const std::optional<QString> reply = request.optionalText("auto_reply_content");
        const bool replyOn = request.optionalBool("auto_reply_enabled").value_or(false);
        // Length is measured after trimming, as the trimmed text is what gets stored: 200
        // characters with blanks around them pass. It applies even when auto reply is off.
        if (reply && reply->trimmed().size() > 200)
            throw ApiError::unprocessable(42241, QStringLiteral("自动回复内容不能超过200字"));
        // Auto reply cannot be switched on without a text to send; blanks alone count as none.
        if (replyOn && (!reply || reply->trimmed().isEmpty()))
            throw ApiError::unprocessable(42242, QStringLiteral("请输入自动回复内容"));
        // This is a full replacement, so absent fields do not keep their stored values: a missing
        // watermark flag turns the watermark off, and a missing position or content goes back to
        // its default.
        document["watermark_enabled"] = request.optionalBool("watermark_enabled").value_or(false);
        document["watermark_position"] = json::utf8(request.optionalText("watermark_position").value_or(QStringLiteral("bottom_right")));
        document["watermark_content"] = json::utf8(request.optionalText("watermark_content").value_or(QStringLiteral("user_nickname")));
        document["direct_message_policy"] = json::utf8(policy);
        document["auto_reply_enabled"] = replyOn;
        // The text is kept even when auto reply is off, provided the client sends it; an absent or
        // blank one is stored as null.
        document["auto_reply_content"] = reply && !reply->trimmed().isEmpty() ? Json(json::utf8(reply->trimmed())) : Json(nullptr);
        document["version"] = document.value("version", 1) + 1;
        store(context, me, document);
        return ApiReply::ok(settingsJson(context, me, document, *catalog));
    });
    context.router.add("POST", v1(QStringLiteral("/me/creator-interest-change-requests")),
        [&context, catalog](ApiRequest &request) {
            const qint64 me = settingsCreatorOf(context, request);
            Json document = stored(context, me);
            const QString key = request.idempotencyKey();
            if (key.isEmpty() || key.size() > 128)
                throw ApiError::badRequest(QStringLiteral("缺少 Idempotency-Key"));
            // A known key is answered with the change as it now stands, before the tests below.
            // Without this, the repeat of a successful request would run into its own pending
            // change and get a conflict.
            const Json change = document.value("pending_interest_change", Json(nullptr));
            if (context.db.scalar(0, "SELECT 1 FROM creator_interest_requests WHERE user_id = ? AND request_key = ?",
                    me, key)
                    == 1
                && change.is_object())
                return ApiReply::ok(changeJson(change, *catalog));
            const std::optional<qint64> expected = request.ifMatchVersion();
            if (!expected)
                throw ApiError(428, 42801, QStringLiteral("缺少 If-Match"));
            // Compared with the interest version, not the settings version; a client has to send
            // the right one of the two in "If-Match".
            if (*expected != document.value("creator_interest_version", 1))
                throw ApiError::stale(QStringLiteral("主营行业标签已更新，请刷新后重试"));
            // A pending change blocks a new request. One with another status does not, and is
            // overwritten by the new request.
            if (change.is_object() && change.value("status", std::string()) == "pending")
                throw ApiError::conflict(40951, QStringLiteral("已有标签变更正在审核"));
            const Json ids = idList(request.json().value("interest_ids", Json(nullptr)));
            // Comparing sizes catches ids the catalog does not resolve: two ids that yield one
            // interest are refused as a whole, not cut down to the one that is known.
            if (ids.empty() || ids.size() > 3 || catalog->interests(ids).size() != ids.size())
                throw ApiError::unprocessable(42243, QStringLiteral("请选择1～3个主营行业标签"));
            document["pending_interest_change"] = Json { { "status", "pending" }, { "interest_ids", ids },
                { "review_reason_note", nullptr }, { "submitted_at", json::utf8(times::iso(times::nowMs())) } };
            // Document and key are written together. A key stored without its change could make a
            // later repeat answer with an older change, and a change stored without its key would
            // turn the repeat into a conflict.
            context.db.transaction([&] {
                store(context, me, document);
                context.db.run("INSERT OR REPLACE INTO creator_interest_requests (user_id, request_key) VALUES (?, ?)",
                    me, key);
            });
            return ApiReply::ok(changeJson(document["pending_interest_change"], *catalog));
        });
}
