/*
 * Keeps creator applications in a table of their own, answers the latest one and takes new ones. A
 * POST passes the checks on the account, then on earlier applications, then on the body, before
 * insertApplication writes the row; its reply is read back through latest(), as for the GET.
 * Interest and asset ids are stored as JSON text in one column each and parsed again on reading.
 * Seeding uses the same insert but none of the POST's checks.
 */
#include "api/me/creator_application_resource.h"

#include "api/me/interest_catalog.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/media_asset_store.h"

#include <QSet>

namespace {

const QString kCreatorPortfolioPurpose = QStringLiteral("creator_portfolio");

// Text that does not parse, or is not an array, reads as an empty list, so a damaged column does
// not make the whole answer fail.
Json applicationIdList(const QString &text)
{
    const Json list = json::parse(text.toUtf8()).value_or(Json());
    return list.is_array() ? list : Json::array();
}

// The interest ids go through the catalog, while the asset ids are answered as stored.
Json creatorApplicationJson(const SqlRow &row, const InterestCatalog &interests)
{
    Json item = Json::object();
    item["id"] = json::utf8(row.text("id"));
    item["status"] = json::utf8(row.text("status"));
    item["intro"] = json::utf8(row.text("intro"));
    item["main_interests"] = interests.interests(applicationIdList(row.text("interest_ids")));
    item["portfolio_asset_ids"] = applicationIdList(row.text("portfolio_asset_ids"));
    item["review_reason_code"] = row.isNull("review_reason_code") ? Json(nullptr) : Json(json::utf8(row.text("review_reason_code")));
    item["review_reason_note"] = row.isNull("review_reason_note") ? Json(nullptr) : Json(json::utf8(row.text("review_reason_note")));
    item["created_at"] = json::utf8(times::iso(row.integer("created_at")));
    item["version"] = row.integer("version");
    return item;
}

// The ids of a list of texts, each trimmed; none when the field is not such a list.
std::optional<QStringList> applicationTextList(const Json &body, const char *key)
{
    const auto it = body.find(key);
    // None is kept apart from an empty list because the POST needs the difference: an empty
    // portfolio is accepted, a missing one is not.
    if (it == body.end() || !it->is_array())
        return std::nullopt;
    QStringList ids;
    for (const Json &element : *it) {
        // One wrong element rejects the whole list instead of being dropped, so the caller never
        // works with a shortened selection.
        if (!element.is_string())
            return std::nullopt;
        ids << json::text(element.get<std::string>()).trimmed();
    }
    return ids;
}

Json applicationIdArray(const QStringList &texts)
{
    Json array = Json::array();
    for (const QString &text : texts)
        array.push_back(json::utf8(text));
    return array;
}

// Builds the id from the row count, so rows must not be deleted: with ca_1 and ca_2 stored the
// next is ca_3, but without ca_1 it would be ca_2 again, which the primary key refuses.
void insertApplication(ServerContext &context, qint64 userId, const QString &status, const QString &intro,
    const QStringList &interestIds, const QStringList &portfolio, const std::optional<QString> &reviewNote)
{
    const qint64 serial = context.db.scalar(0, "SELECT COUNT(*) FROM creator_applications") + 1;
    // The reason code exists only together with a note; without one both columns stay NULL.
    const std::optional<QString> reviewCode
        = reviewNote ? std::optional<QString>(QStringLiteral("content_insufficient")) : std::nullopt;
    // Adding the serial keeps rows inserted within the same millisecond in order, so latest()
    // finds the last one seeded. The third row is thus stored 3 ms ahead of the clock.
    context.db.run("INSERT INTO creator_applications (id, user_id, status, intro, interest_ids, portfolio_asset_ids,"
                   " review_reason_code, review_reason_note, version, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)",
        QStringLiteral("ca_%1").arg(serial), userId, status, intro,
        QString::fromStdString(applicationIdArray(interestIds).dump()), QString::fromStdString(applicationIdArray(portfolio).dump()),
        reviewCode, reviewNote, times::nowMs() + serial);
}

} // namespace

void CreatorApplicationResource::createSchema(ServerContext &context)
{
    context.db.exec("CREATE TABLE IF NOT EXISTS creator_applications (id TEXT PRIMARY KEY, user_id INTEGER NOT NULL,"
                    " status TEXT NOT NULL, intro TEXT NOT NULL, interest_ids TEXT NOT NULL,"
                    " portfolio_asset_ids TEXT NOT NULL, review_reason_code TEXT, review_reason_note TEXT,"
                    " version INTEGER NOT NULL, created_at INTEGER NOT NULL);");
}

void CreatorApplicationResource::seed(ServerContext &context, const Json &applications)
{
    if (!applications.is_array())
        return;
    // Order matters here: of several applications of one user, the last in the document becomes
    // the latest. A missing status counts as "pending", and the portfolio is left empty.
    for (const Json &application : applications) {
        insertApplication(context, json::integer(application, "user_id").value_or(0),
            json::string(application, "status").value_or(QStringLiteral("pending")),
            json::string(application, "intro").value_or(QString()), applicationTextList(application, "interest_ids").value_or(QStringList()),
            {}, json::string(application, "review_reason_note"));
    }
}

std::optional<Json> CreatorApplicationResource::latest(
    const ServerContext &context, const InterestCatalog &interests, qint64 userId)
{
    // The rowid settles equal creation times in favour of the row inserted last.
    const std::optional<SqlRow> row = context.db.row(
        "SELECT * FROM creator_applications WHERE user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 1", userId);
    if (!row)
        return std::nullopt;
    return creatorApplicationJson(*row, interests);
}

void CreatorApplicationResource::registerRoutes(
    ServerContext &context, const InterestCatalog &interests, const MediaAssetStore &assets)
{
    context.router.add("GET", v1(QStringLiteral("/me/creator-applications/latest")),
        [&context, &interests](ApiRequest &request) {
            return ApiReply::ok(latest(context, interests, request.userId()).value_or(Json(nullptr)));
        });

    context.router.add(
        "POST", v1(QStringLiteral("/me/creator-applications")),
        [&context, &interests, &assets](ApiRequest &request) {
            const std::optional<Account> account = context.accounts.byId(request.userId());
            if (!account)
                throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
            // The mere presence of the entry is enough, whatever status it holds.
            if (account->extra.contains("creator"))
                throw ApiError::conflict(40921, QStringLiteral("你已经是创作者，无需再次申请"));
            // An approved application blocks a new one just as a pending one does; after any other
            // status the user may apply again.
            const std::optional<Json> previous = latest(context, interests, account->id);
            if (previous && (previous->value("status", std::string()) == "pending"
                                || previous->value("status", std::string()) == "approved"))
                throw ApiError::conflict(40922, QStringLiteral("已有申请正在审核中，请耐心等待"));

            const Json &body = request.json();
            const std::optional<QStringList> interestIds = applicationTextList(body, "interest_ids");
            const std::optional<QStringList> portfolio = applicationTextList(body, "portfolio_asset_ids");
            const std::optional<QString> intro = json::string(body, "intro");
            // The set drops repeats, so a smaller size reveals them: ["a", "a"] gives 1 against 2.
            // The ids are already trimmed, so "a" and " a" count as the same.
            if (!interestIds || interestIds->isEmpty() || interestIds->size() > kMaxInterests
                || QSet<QString>(interestIds->begin(), interestIds->end()).size() != interestIds->size())
                throw ApiError::badRequest(QStringLiteral("请选择 1～3 个主营行业标签"));
            for (const QString &id : *interestIds) {
                if (!interests.knows(id))
                    throw ApiError::badRequest(QStringLiteral("主营行业标签无效"));
            }
            // The length is taken after trimming, so blanks cannot fill up the minimum, and a
            // missing intro fails as too short. QString counts UTF-16 units, so a character
            // outside the basic plane, such as many emoji, counts as two.
            const QString text = intro.value_or(QString()).trimmed();
            if (text.size() < kMinIntro || text.size() > kMaxIntro)
                throw ApiError::badRequest(QStringLiteral("创作简介需为 10～500 个字"));
            if (!portfolio || portfolio->size() > kMaxPortfolio)
                throw ApiError::badRequest(QStringLiteral("最多上传 6 张代表作品"));
            // Each asset must exist, belong to the applicant and have been uploaded for this
            // purpose; otherwise an application could show another user's image or one meant for
            // something else.
            for (const QString &assetId : *portfolio) {
                const std::optional<MediaAssetStore::Asset> asset = assets.find(assetId);
                if (!asset || asset->ownerId != account->id || asset->purpose != kCreatorPortfolioPurpose)
                    throw ApiError::badRequest(QStringLiteral("代表作品图片无效，请重新上传"));
            }
            insertApplication(context, account->id, QStringLiteral("pending"), text, *interestIds, *portfolio, std::nullopt);
            return ApiReply::ok(latest(context, interests, account->id).value_or(Json(nullptr)));
        },
        RouteOptions { RouteAccess::User, true });
}
