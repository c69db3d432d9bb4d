/*
 * Creates share links, logs what is done with them, and answers for them as JSON, as a small HTML
 * page and as a chat preview. A link row stores its target's type and id, not its text: title and
 * summary are built anew through sharePresenter on each request and so follow the target's current
 * state. createLink writes the row, recordEvent refers to it by id, and resolve, page and
 * webPreview find it by token. The known sites in web_pages are keyed by pageKey both when seeded
 * and when looked up, so a change to that function affects both sides.
 */
#include "api/share/share_module.h"

#include "api/share/share_presenter.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <QUrl>

#include <algorithm>

namespace {

// The URL limit counts UTF-16 units through QString::size; the three limits below go through
// codePoints and count whole characters.
constexpr int kPreviewUrlMax = 2048;
constexpr int kSiteNameMax = 80;
constexpr int kPreviewTitleMax = 200;
constexpr int kPreviewDescriptionMax = 300;
// 32 random bytes: the 43-character URL-safe token a client recognises as a share link in a chat message.
constexpr int kShareTokenBytes = 32;
// Every target of the sample world may be shown outside the app: no link is a restricted placeholder.
constexpr const char *kPublicSummary = "public_summary";

// Each name here needs a matching branch in sharePresenter::presentation, or createLink would
// answer "not found" for it.
const QStringList kShareTargetTypes{QStringLiteral("post"), QStringLiteral("creator"), QStringLiteral("community")};
// An event or mode name: lower-case words joined by "_", as the client names what a user did with a link.
bool isEventName(const QString &name)
{
    if (name.isEmpty() || name.size() > 40)
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_'); });
}

// At most `max` Unicode code points of the text.
std::string codePoints(const QString &text, int max)
{
    // Cutting the QString itself could split a surrogate pair. In UCS-4 each emoji code point is
    // one element, so a limit of 200 keeps 200 of them, though they take 400 QChars.
    const QList<uint> points = text.toUcs4();
    return points.size() <= max ? json::utf8(text) : json::utf8(QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), max));
}

// Scheme and host in lower case, no trailing "/" on the path: how a known page is looked up.
QString pageKey(const QUrl &url)
{
    QString path = url.path();
    // The path "/a//" becomes "/a", while a lone "/" is kept.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // QUrl::port gives -1 when the URL names no port, so only an explicit port enters the key.
    // Query and fragment are left out, which is why webPreview tests them separately.
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower()
        + (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString()) + path;
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

void ShareModule::createSchema(ServerContext &context)
{
    // The unique pair of user_id and client_event_id lets a client repeat an event report without
    // a second row; recordEvent relies on it.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS share_links (id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT NOT NULL UNIQUE,"
        " user_id INTEGER NOT NULL, target_type TEXT NOT NULL, target_id INTEGER NOT NULL, created_at INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS share_events (id INTEGER PRIMARY KEY AUTOINCREMENT, share_id INTEGER NOT NULL,"
        " user_id INTEGER NOT NULL, event_type TEXT NOT NULL, share_mode TEXT NOT NULL DEFAULT '',"
        " client_event_id TEXT NOT NULL, created_at INTEGER NOT NULL, UNIQUE (user_id, client_event_id));"
        "CREATE TABLE IF NOT EXISTS web_pages (url_key TEXT PRIMARY KEY, site_name TEXT NOT NULL, title TEXT NOT NULL,"
        " description TEXT NOT NULL DEFAULT '');");
}

void ShareModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    // Links the sample accounts shared before: a fresh world opens them at once.
    for (const Json &link : world.value("share_links", Json::array())) {
        const QString type = json::string(link, "target_type").value_or(QString());
        const QString token = json::string(link, "token").value_or(QString());
        if (token.isEmpty() || !kShareTargetTypes.contains(type))
            continue;
        // A token seen before keeps its first row. The target isn't looked up here: a link to a
        // missing one is stored and later resolves as unavailable.
        context.db.run("INSERT OR IGNORE INTO share_links (token, user_id, target_type, target_id, created_at)"
                       " VALUES (?, ?, ?, ?, ?)",
            token, link.value("user", qint64(0)), type, link.value("target_id", qint64(0)), times::nowMs());
    }
    for (const Json &page : world.value("web_pages", Json::array())) {
        // A relative address can parse as valid, so the host is tested as well.
        const QUrl url(json::string(page, "url").value_or(QString()), QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        // Unlike the links above, a later entry with the same key replaces the earlier one.
        context.db.run("INSERT OR REPLACE INTO web_pages (url_key, site_name, title, description) VALUES (?, ?, ?, ?)",
            pageKey(url), json::string(page, "site_name").value_or(QString()),
            json::string(page, "title").value_or(QString()), json::string(page, "description").value_or(QString()));
    }
}

void ShareModule::registerRoutes(ServerContext &context)
{
    ApiRouter &router = context.router;
    router.add("POST", v1(QStringLiteral("/share-links")),
        [this, &context](ApiRequest &request) { return createLink(context, request); }, {RouteAccess::User, true});
    router.add("POST", v1(QStringLiteral("/share-links/:share_id/events")),
        [this, &context](ApiRequest &request) { return recordEvent(context, request); });
    // This route and the page below are open to anyone, since the receiver of a link may have no
    // account; the token is all they ask for.
    router.add("GET", QStringLiteral("/api/public/v1/shares/:share_token"),
        [this, &context](ApiRequest &request) { return resolve(context, request); }, {RouteAccess::Anyone});
    router.add("GET", QStringLiteral("/s/:share_token"),
        [this, &context](ApiRequest &request) { return page(context, request); }, {RouteAccess::Anyone});
    router.add("POST", v1(QStringLiteral("/chat/web-preview")),
        [this, &context](ApiRequest &request) { return webPreview(context, request); });
}

ApiReply ShareModule::createLink(ServerContext &context, ApiRequest &request) const
{
    const QString type = request.requireText("target_type", QStringLiteral("请选择要分享的内容"));
    const qint64 targetId = request.requireInteger("target_id", QStringLiteral("请选择要分享的内容"));
    if (!kShareTargetTypes.contains(type))
        throw ApiError::badRequest(QStringLiteral("不支持分享该类型的内容"));
    // Looked up before the insert, so a missing target or an unpublished post leaves no link row
    // behind.
    const std::optional<Json> presentation = sharePresenter::presentation(context, type, targetId);
    if (!presentation)
        throw ApiError::notFound(QStringLiteral("分享的内容不存在或已删除"));
    // Each call makes a new token and row: sharing the same post twice gives two links, each with
    // its own events.
    const QString token = secrets::randomToken(kShareTokenBytes);
    context.db.run("INSERT INTO share_links (token, user_id, target_type, target_id, created_at) VALUES (?, ?, ?, ?, ?)",
        token, request.userId(), type, targetId, times::nowMs());
    Json data = Json::object();
    // Must be read before any other insert on this connection, or it would return that row's id.
    data["share_id"] = context.db.lastInsertId();
    data["share_token"] = json::utf8(token);
    data["share_url"] = json::utf8(context.absoluteUrl(QStringLiteral("/s/") + token));
    data["disclosure_mode"] = kPublicSummary;
    data["presentation"] = *presentation;
    data["app_target"] = Json{{"type", json::utf8(type)}, {"id", targetId}};
    return ApiReply::ok(data);
}

ApiReply ShareModule::recordEvent(ServerContext &context, ApiRequest &request) const
{
    const qint64 shareId = request.idParam(QStringLiteral("share_id"));
    const QString eventType = request.requireText("event_type");
    const QString mode = request.optionalText("share_mode").value_or(QString()).trimmed();
    const QString clientEventId = request.requireText("client_event_id");
    // The mode may be absent, and one of blanks counts as absent after trimming; the event type
    // must be a valid name.
    if (!isEventName(eventType) || (!mode.isEmpty() && !isEventName(mode)) || clientEventId.size() > 64)
        throw ApiError::badRequest();
    // Only the one who made a link says what became of it.
    if (context.db.scalar(0, "SELECT COUNT(*) FROM share_links WHERE id = ? AND user_id = ?", shareId, request.userId()) == 0)
        throw ApiError::notFound(QStringLiteral("分享不存在"));
    // A retry with a known client_event_id is ignored instead of failing. The unique pair doesn't
    // include the share, so an id used for one link is also taken for the user's other links.
    context.db.run("INSERT OR IGNORE INTO share_events (share_id, user_id, event_type, share_mode, client_event_id,"
                   " created_at) VALUES (?, ?, ?, ?, ?, ?)",
        shareId, request.userId(), eventType, mode, clientEventId, times::nowMs());
    Json data = Json::object();
    data["share_id"] = shareId;
    // An ignored insert changes no row, so a retry gets false here with a normal reply. No other
    // write may come between the insert and this call.
    data["recorded"] = context.db.changes() > 0;
    return ApiReply::ok(data);
}

ApiReply ShareModule::resolve(ServerContext &context, ApiRequest &request) const
{
    const std::optional<SqlRow> link = context.db.row(
        "SELECT target_type, target_id FROM share_links WHERE token = ?", request.param(QStringLiteral("share_token")));
    // Only an unknown token is an error; a known token whose target is gone goes on to a normal
    // reply.
    if (!link)
        throw ApiError::notFound(QStringLiteral("分享链接不存在或已失效"));
    const QString type = link->text("target_type");
    const qint64 id = link->integer("target_id");
    const std::optional<Json> presentation = sharePresenter::presentation(context, type, id);
    Json data = Json::object();
    // A link outlives what it points at: a removed post resolves, but as unavailable.
    data["status"] = presentation ? "available" : "unavailable";
    data["disclosure_mode"] = kPublicSummary;
    data["app_target"] = Json{{"type", json::utf8(type)}, {"id", id}};
    // An empty object stands in for a missing target, so the field keeps its type.
    data["presentation"] = presentation.value_or(Json::object());
    return ApiReply::ok(data);
}

ApiReply ShareModule::page(ServerContext &context, ApiRequest &request) const
{
    const std::optional<SqlRow> link = context.db.row(
        "SELECT target_type, target_id FROM share_links WHERE token = ?", request.param(QStringLiteral("share_token")));
    // An unknown token and a vanished target end alike here: both show the fallback texts with
    // status 404.
    const std::optional<Json> presentation
        = link ? sharePresenter::presentation(context, link->text("target_type"), link->integer("target_id")) : std::nullopt;
    // Title and summary are read without a check, so each presentation must set both as strings.
    const QString title = presentation ? json::text((*presentation)["title"].get<std::string>()) : QStringLiteral("内容暂不可用");
    const QString summary = presentation ? json::text((*presentation)["summary"].get<std::string>())
                                         : QStringLiteral("分享的内容不存在或已删除");
    // Both texts come from users and are escaped before they enter the markup. The two-argument
    // arg() fills the places in one pass; with chained calls, a "%2" inside a title would be
    // replaced by the summary.
    const QString html = QStringLiteral("<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>%1</title>"
                                        "</head><body><h1>%1</h1><p>%2</p><p>请在 MaroVane 客户端中打开此链接。</p></body></html>")
                             .arg(htmlEscaped(title), htmlEscaped(summary));
    return ApiReply::raw(html.toUtf8(), "text/html; charset=utf-8", presentation ? 200 : 404);
}

ApiReply ShareModule::webPreview(ServerContext &context, ApiRequest &request) const
{
    const QString text = request.requireText("url", QStringLiteral("链接不能为空"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (text.size() > kPreviewUrlMax || !url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw ApiError::badRequest(QStringLiteral("链接格式不正确"));

    Json data = Json::object();
    data["url"] = json::utf8(text);
    // The platform's own pages preview as what they show; the known sites from the sample world; nothing else.
    const QUrl origin(context.origin);
    // Dropping empty parts makes "/posts/12/" and "/posts/12" both give "posts" and "12".
    QStringList segments = url.path().split(QLatin1Char('/'));
    segments.removeAll(QString());
    if (url.host() == origin.host() && url.port() == origin.port() && segments.size() == 2) {
        QString type = segments.at(0);
        // Text that isn't a number gives 0. For an "s" link the second segment is a token, and the
        // id is replaced from its row below.
        qint64 id = segments.at(1).toLongLong();
        if (type == QLatin1String("s")) {
            const std::optional<SqlRow> link
                = context.db.row("SELECT target_type, target_id FROM share_links WHERE token = ?", segments.at(1));
            // An unknown token leaves the type empty, which yields no presentation, so control
            // falls through to the known pages.
            type = link ? link->text("target_type") : QString();
            id = link ? link->integer("target_id") : 0;
        } else {
            // Turns the plural path word into a target type: "posts" loses one letter and becomes
            // "post", while "communities" loses three, leaves "communit" and is completed below.
            type.chop(type.endsWith(QLatin1String("ies")) ? 3 : 1);
            if (type == QLatin1String("communit"))
                type = QStringLiteral("community");
        }
        if (const std::optional<Json> presentation = sharePresenter::presentation(context, type, id)) {
            data["status"] = "available";
            data["site_name"] = "MaroVane";
            data["title"] = codePoints(json::text((*presentation)["title"].get<std::string>()), kPreviewTitleMax);
            data["description"] = codePoints(json::text((*presentation)["summary"].get<std::string>()), kPreviewDescriptionMax);
            return ApiReply::ok(data);
        }
    }
    const std::optional<SqlRow> known
        = context.db.row("SELECT site_name, title, description FROM web_pages WHERE url_key = ?", pageKey(url));
    // The key ignores query and fragment, so a link with either could match a page that differs
    // from what it opens; it counts as unknown.
    if (!known || !url.query().isEmpty() || !url.fragment().isEmpty()) {
        // An unknown page is a normal reply with just url and status, not an error.
        data["status"] = "unavailable";
        return ApiReply::ok(data);
    }
    data["status"] = "available";
    data["site_name"] = codePoints(known->text("site_name"), kSiteNameMax);
    data["title"] = codePoints(known->text("title"), kPreviewTitleMax);
    data["description"] = codePoints(known->text("description"), kPreviewDescriptionMax);
    return ApiReply::ok(data);
}
