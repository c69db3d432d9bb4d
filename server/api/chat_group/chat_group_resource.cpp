/*
 * Answers the read requests about chat groups and resolves chat service user ids to profiles. The
 * paged lists share one path: the cursor gives an offset, SQL picks the ids, offsetPage cuts the
 * page, and each id is loaded from the store and shaped by the presenter. Access is decided in
 * each handler because the rules differ: detail is open to outsiders, while the member list, the
 * sending check and profile resolving demand an active membership. The SQL here only reads.
 */
#include "api/chat_group/chat_group_resource.h"

#include "api/chat_group/chat_group_presenter.h"
#include "api/chat_group/chat_group_store.h"
#include "api/common/page_cursor.h"
#include "api/search/search_keyword.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

constexpr int kGroupKeywordMax = 64;
// Each id costs an account lookup and, if found, a member lookup, so this bounds the work of one
// request.
constexpr int kGroupResolveMax = 100;

// Used both for a group that does not exist and for a chat service id that does not fit the group,
// so the two answers look the same.
ApiError unknownChatGroup()
{
    return ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
}

// An absent or blank keyword comes back empty, which the member query takes as no filter. The
// length is measured after trimming, so surrounding spaces do not count.
QString groupKeywordOf(const ApiRequest &request)
{
    const QString keyword = request.query(QStringLiteral("keyword")).value_or(QString()).trimmed();
    if (keyword.size() > kGroupKeywordMax)
        throw ApiError::badRequest(QStringLiteral("关键词过长"));
    return keyword;
}

// A list filter that must be one of the values the family knows; empty when absent.
QString groupFilterOf(const ApiRequest &request, const QString &key, const QStringList &allowed)
{
    const QString value = request.query(key).value_or(QString()).trimmed();
    if (!value.isEmpty() && !allowed.contains(value))
        throw ApiError::badRequest(QStringLiteral("%1 参数无效").arg(key));
    return value;
}

} // namespace

// Only references are kept, and the routes capture this, so context, store and presenter must
// outlive the resource, and the resource the routes.
ChatGroupResource::ChatGroupResource(ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter)
    : m_context(context)
    , m_store(store)
    , m_presenter(presenter)
{
}

void ChatGroupResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    // The fixed names come before ":chat_group_id" so "/chat-groups/search" is never read as a group id.
    router.add("GET", v1(QStringLiteral("/chat-groups/recommendations")),
        [this](ApiRequest &request) { return recommendations(request); });
    router.add("GET", v1(QStringLiteral("/chat-groups/search")), [this](ApiRequest &request) { return search(request); });
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id")), [this](ApiRequest &request) { return detail(request); });
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/members")),
        [this](ApiRequest &request) { return members(request, false); });
    // Mention candidates are the member list without the caller and with a smaller default page;
    // filters and access rules are the same.
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/mention-candidates")),
        [this](ApiRequest &request) { return members(request, true); });
    router.add("GET", v1(QStringLiteral("/chat-groups/:chat_group_id/send-authorization")),
        [this](ApiRequest &request) { return sendAuthorization(request); });
    router.add("GET", v1(QStringLiteral("/me/chat-groups")), [this](ApiRequest &request) { return mine(request); });
    router.add("POST", v1(QStringLiteral("/im/user-profiles/resolve")),
        [this](ApiRequest &request) { return resolveProfiles(request); });
}

// Tests that the group exists, not its status, so a handler that needs an active group has to
// check that itself, as members and sendAuthorization do.
ChatGroupRecord ChatGroupResource::groupOf(ApiRequest &request) const
{
    const std::optional<ChatGroupRecord> group = m_store.group(request.idParam(QStringLiteral("chat_group_id")));
    if (!group)
        throw unknownChatGroup();
    return *group;
}

ApiReply ChatGroupResource::detail(ApiRequest &request)
{
    const ChatGroupRecord group = groupOf(request);
    const QString provider = request.query(QStringLiteral("provider_group_id")).value_or(QString()).trimmed();
    // The chat service id is optional here, but one that is given must belong to the group of the
    // route.
    if (!provider.isEmpty() && provider != chatIds::imGroupId(group.id))
        throw unknownChatGroup();
    return ApiReply::ok(m_presenter.detail(group, request.userId()));
}

ApiReply ChatGroupResource::members(ApiRequest &request, bool mentionCandidates)
{
    const ChatGroupRecord group = groupOf(request);
    // Members are seen by members; a dissolved group has none to show.
    if (!m_store.isActiveMember(group.id, request.userId()) || group.status != QLatin1String("active"))
        throw ApiError::forbidden(QStringLiteral("你不是该群成员"));
    const QString keyword = groupKeywordOf(request);
    const QString role = groupFilterOf(request, QStringLiteral("role"), {QStringLiteral("owner"), QStringLiteral("admin"), QStringLiteral("member")});
    // The value is checked but not passed on, because the query is fixed to active members.
    // Another status is refused, so a client does not mistake the active list for the one it asked
    // for.
    const QString status = groupFilterOf(request, QStringLiteral("status"), {QStringLiteral("active")});
    Q_UNUSED(status)
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    // The cursor holds one number, the row offset to start from; the first page comes without one
    // and starts at 0.
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(mentionCandidates ? 20 : 50, 100);
    // A filter is switched off by its own placeholder: an empty role makes (? = '') true, so the
    // column is not tested. Placeholders are bound by position, which is why role appears twice
    // and the keyword three times, once plain and twice as a LIKE pattern; moving a condition
    // means moving its arguments. The user id at the end of the order keeps offsets steady between
    // members who sort alike.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT m.user_id FROM chat_group_members m JOIN users u ON u.id = m.user_id WHERE m.group_id = ?"
        " AND m.status = 'active' AND (? = '' OR m.role = ?) AND (? = 0 OR m.user_id <> ?)"
        " AND (? = '' OR u.nickname LIKE ? ESCAPE '\\' OR u.cobo_id LIKE ? ESCAPE '\\')"
        " ORDER BY CASE m.role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 ELSE 2 END, lower(u.cobo_id), m.user_id"
        " LIMIT ? OFFSET ?",
        group.id, role, role, qint64(mentionCandidates ? 1 : 0), request.userId(), keyword, searchKeyword::containing(keyword),
        searchKeyword::containing(keyword), qint64(limit) + 1, offset);
    // The query asks for one row beyond the limit: with a limit of 50, a 51st row shows that
    // another page follows.
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    // Each member is read again through the store, and one no longer found is skipped, so a page
    // can hold fewer entries than its limit.
    for (const qint64 userId : page.ids)
        if (const std::optional<ChatGroupMemberRecord> member = m_store.member(group.id, userId))
            items.push_back(m_presenter.member(*member));
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

ApiReply ChatGroupResource::mine(ApiRequest &request)
{
    const QString status = groupFilterOf(request, QStringLiteral("status"), {QStringLiteral("active")});
    Q_UNUSED(status)
    const bool managedOnly = request.query(QStringLiteral("managed_only")).value_or(QString()) == QLatin1String("true");
    const QString provider = request.query(QStringLiteral("provider_group_id")).value_or(QString()).trimmed();
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(50, 100);
    // A chat service group id names one group ("@TGS#301"); one that names none matches nothing.
    const qint64 providerId = provider.startsWith(QLatin1String("@TGS#")) ? provider.mid(5).toLongLong() : -1;
    // The filter on g.id has a separate switch: 0 when no chat service id was sent, else 1.
    // "@TGS#301" loses its five leading characters and gives 301; an id with another prefix gives
    // -1 with the switch still at 1, so the list is empty instead of falling back to all groups.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT g.id FROM chat_groups g JOIN chat_group_members m ON m.group_id = g.id WHERE m.user_id = ?"
        " AND m.status = 'active' AND g.status = 'active' AND (? = 0 OR m.role IN ('owner', 'admin'))"
        " AND (? = 0 OR g.id = ?) ORDER BY m.joined_at DESC, g.id DESC LIMIT ? OFFSET ?",
        request.userId(), qint64(managedOnly ? 1 : 0), qint64(provider.isEmpty() ? 0 : 1), providerId,
        qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    for (const qint64 id : page.ids)
        if (const std::optional<ChatGroupRecord> group = m_store.group(id))
            items.push_back(m_presenter.summary(*group, request.userId()));
    Json data = pageCursor::pageOf(std::move(items), page);
    if (managedOnly) {
        // What the create-group page needs besides the managed groups: whether the user may create one more.
        data["can_create"] = true;
        // The braces make a JSON object because each inner list is a pair that starts with a
        // string; an entry of another shape would turn the whole into an array.
        data["creation_policy"] = Json {{"min_member_count", 3}, {"max_member_count", 200}, {"group_type", "Public"},
            {"can_create", true}};
        // Counts all active groups the user owns, whatever the page, the limit or the chat service
        // id filter, so it can differ from the number of items.
        data["owned_count"] = m_context.db.scalar(0,
            "SELECT COUNT(*) FROM chat_group_members m JOIN chat_groups g ON g.id = m.group_id WHERE m.user_id = ?"
            " AND m.role = 'owner' AND m.status = 'active' AND g.status = 'active'",
            request.userId());
    }
    return ApiReply::ok(data);
}

// The rank is the number of active members who are friends of the viewer. Groups with equal
// counts, zero included, follow by id, which gives the offsets a fixed order to work on. Only an
// active membership excludes a group, so one the viewer has left can be recommended again.
ApiReply ChatGroupResource::recommendations(ApiRequest &request)
{
    const QList<qint64> after = pageCursor::decode(request.cursor(), 1);
    const qint64 offset = after.isEmpty() ? 0 : after.first();
    const int limit = request.limit(50, 100);
    // Groups the viewer is not in, those with the viewer's friends first.
    const std::vector<SqlRow> rows = m_context.db.rows(
        "SELECT g.id, (SELECT COUNT(*) FROM chat_group_members m JOIN friendships f ON f.friend_id = m.user_id"
        " WHERE m.group_id = g.id AND m.status = 'active' AND f.user_id = ?) AS friends FROM chat_groups g"
        " WHERE g.status = 'active' AND NOT EXISTS (SELECT 1 FROM chat_group_members m WHERE m.group_id = g.id"
        " AND m.user_id = ? AND m.status = 'active') ORDER BY friends DESC, g.id LIMIT ? OFFSET ?",
        request.userId(), request.userId(), qint64(limit) + 1, offset);
    const IdPage page = pageCursor::offsetPage(rows, offset, limit);
    Json items = Json::array();
    for (const qint64 id : page.ids)
        if (const std::optional<ChatGroupRecord> group = m_store.group(id))
            items.push_back(m_presenter.summary(*group, request.userId()));
    return ApiReply::ok(pageCursor::pageOf(std::move(items), page));
}

// The code must match in full; there is no search by part of it. A group that is not active or has
// search by code turned off gives the same empty list as an unknown code, not an error.
ApiReply ChatGroupResource::search(ApiRequest &request)
{
    const QString code = request.query(QStringLiteral("group_code")).value_or(QString()).trimmed();
    if (code.isEmpty() || code.size() > 32)
        throw ApiError::badRequest(QStringLiteral("请输入群号"));
    Json items = Json::array();
    const qint64 id = m_context.db.scalar(0,
        "SELECT id FROM chat_groups WHERE group_code = ? AND status = 'active' AND search_by_code_enabled = 1", code);
    if (const std::optional<ChatGroupRecord> group = m_store.group(id))
        items.push_back(m_presenter.summary(*group, request.userId()));
    // The query yields a single id, so there is one item at most and no further page.
    return ApiReply::ok(ApiReply::page(std::move(items), {}, false));
}

ApiReply ChatGroupResource::sendAuthorization(ApiRequest &request)
{
    const ChatGroupRecord group = groupOf(request);
    const QString provider = request.query(QStringLiteral("provider_group_id")).value_or(QString());
    // Unlike in detail, the chat service id is required: an absent one is compared as empty text
    // and does not match.
    if (provider != chatIds::imGroupId(group.id))
        throw unknownChatGroup();
    if (!m_store.isActiveMember(group.id, request.userId()) || group.status != QLatin1String("active"))
        throw ApiError::forbidden(QStringLiteral("你不是该群成员"));
    Json data = Json::object();
    data["id"] = group.id;
    data["provider_group_id"] = json::utf8(provider);
    data["read_receipts_enabled"] = group.readReceiptsEnabled;
    data["can_send"] = true;
    return ApiReply::ok(data);
}

// Sorts the ids into profiles and unresolved ones, in the order they were sent; an id sent twice
// is answered twice. An unknown id does not fail the request, but one that is not a string does.
ApiReply ChatGroupResource::resolveProfiles(ApiRequest &request)
{
    const Json &body = request.json();
    const qint64 groupId = request.requireInteger("chat_group_id");
    const std::optional<ChatGroupRecord> group = m_store.group(groupId);
    if (!group || request.optionalText("provider_group_id").value_or(QString()).trimmed() != chatIds::imGroupId(groupId))
        throw unknownChatGroup();
    if (!m_store.isActiveMember(groupId, request.userId()))
        throw ApiError::forbidden(QStringLiteral("你不是该群成员"));
    // A missing key reads as an empty array and gives two empty lists; 100 ids pass, 101 are
    // refused.
    const Json ids = body.value("im_user_ids", Json::array());
    if (!ids.is_array() || ids.size() > kGroupResolveMax)
        throw ApiError::badRequest(QStringLiteral("im_user_ids 格式错误"));
    Json profiles = Json::array();
    Json unresolved = Json::array();
    for (const Json &value : ids) {
        if (!value.is_string())
            throw ApiError::badRequest(QStringLiteral("im_user_ids 格式错误"));
        const QString imUserId = json::text(value.get<std::string>()).trimmed();
        const qint64 userId = chatIds::userIdOf(imUserId);
        const std::optional<Account> account = m_context.accounts.byId(userId);
        if (!account) {
            // The id goes back trimmed, so " abc " returns as "abc"; the same holds for the ids in
            // the profiles.
            unresolved.push_back(json::utf8(imUserId));
            continue;
        }
        const std::optional<ChatGroupMemberRecord> member = m_store.member(groupId, userId);
        Json profile = Json::object();
        profile["im_user_id"] = json::utf8(imUserId);
        profile["display_name"] = json::utf8(account->nickname);
        profile["avatar_url"] = json::utf8(m_context.absoluteUrl(account->avatarPath));
        // An account outside the group, or one that has left it, still gets its name and avatar,
        // only with a null role. Its membership version is taken from an inactive row too and is 0
        // when there is no row.
        profile["role"] = member && member->status == QLatin1String("active") ? Json(json::utf8(member->role)) : Json(nullptr);
        profile["profile_version"] = account->profileVersion;
        profile["membership_version"] = member ? member->version : 0;
        profiles.push_back(std::move(profile));
    }
    Json data = Json::object();
    data["profiles"] = std::move(profiles);
    data["unresolved_im_user_ids"] = std::move(unresolved);
    return ApiReply::ok(data);
}
