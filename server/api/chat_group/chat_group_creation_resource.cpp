/*
 * Creates a chat group in two stages, because the client itself creates the group at the chat
 * service. create() stores a pending group with its owner and a creation row holding the invitees,
 * and answers with a short-lived grant. The chat service asks reservationHolds() whether that
 * grant, carried in the new group's introduction, is valid, and reports the created group, upon
 * which complete() adds the invitees and activates it. confirm() reaches the same end at the
 * client's request, and recover() hands out a fresh grant.
 */
#include "api/chat_group/chat_group_creation_resource.h"

#include "api/chat_group/chat_group_presenter.h"
#include "api/chat_group/chat_group_store.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "chat/chat_service.h"
#include "core/fault_plan.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "world/sample_pictures.h"

namespace {

// 10 x 60 x 1000 = 600000 ms, ten minutes from each time a grant is handed out.
constexpr qint64 kCreationGrantLifetimeMs = 10LL * 60 * 1000;
constexpr int kCreationMinInvitees = 2;
constexpr int kCreationMaxInvitees = 99;
// A client's introduction is this prefix followed directly by the grant; reservationHolds() cuts
// the prefix off and digests the rest.
const QString kCreationIntroductionPrefix = QStringLiteral("nuvo:cg:");

ApiError creationGroupMissing()
{
    return ApiError::notFound(QStringLiteral("群聊不存在或已解散"));
}

// Reads back the JSON list that create() stored. Text that does not parse or is no array gives an
// empty list, and entries that are not integers are skipped: [5,"x",7] gives 5 and 7.
QList<qint64> creationInviteeIds(const QString &text)
{
    QList<qint64> ids;
    const std::optional<Json> parsed = json::parse(text.toUtf8());
    if (parsed && parsed->is_array())
        for (const Json &id : *parsed)
            if (const std::optional<qint64> value = json::exactInteger(id))
                ids.append(*value);
    return ids;
}

} // namespace

ChatGroupCreationResource::ChatGroupCreationResource(
    ServerContext &context, ChatGroupStore &store, ChatGroupPresenter &presenter)
    : m_context(context)
    , m_store(store)
    , m_presenter(presenter)
{
}

void ChatGroupCreationResource::createSchema()
{
    // One row per group, which moves from 'authorized' to 'completed'. The invitees wait here as
    // JSON until completion; the grant itself is not stored, only its digest.
    m_context.db.exec("CREATE TABLE IF NOT EXISTS chat_group_client_creations (group_id INTEGER PRIMARY KEY,"
                      " owner_id INTEGER NOT NULL, invitees TEXT NOT NULL, grant_digest TEXT NOT NULL,"
                      " status TEXT NOT NULL DEFAULT 'authorized', expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL);");
}

void ChatGroupCreationResource::registerRoutes()
{
    ApiRouter &router = m_context.router;
    router.add("POST", v1(QStringLiteral("/chat-groups")), [this](ApiRequest &request) { return create(request); },
        {RouteAccess::User, true});
    router.add("POST", v1(QStringLiteral("/chat-groups/:chat_group_id/client-creation-authorization")),
        [this](ApiRequest &request) { return recover(request); });
    router.add("PUT", v1(QStringLiteral("/chat-groups/:chat_group_id/client-creation-confirmation")),
        [this](ApiRequest &request) { return confirm(request); });
    // Both callbacks hold this object's pointer, so it must live as long as the chat service may
    // call them.
    if (m_context.chat)
        m_context.chat->service().setGroupReservations(
            [this](const QString &groupId, const QString &creator, const QString &introduction) {
                return reservationHolds(groupId, creator, introduction);
            },
            [this](const QString &groupId, const QString &) {
                // mid(5) drops the "@TGS#" prefix, so "@TGS#12" gives 12. An id without a creation
                // row makes complete() return at once. The transaction keeps members, group and
                // status in step.
                m_context.db.transaction([&] { complete(groupId.mid(5).toLongLong()); });
            });
}

// Answers only whether the creation may go ahead. It changes no row, so the grant is not used up
// here; the change of status in complete() ends it.
bool ChatGroupCreationResource::reservationHolds(
    const QString &imGroupId, const QString &creator, const QString &introduction) const
{
    const qint64 groupId = imGroupId.startsWith(QLatin1String("@TGS#")) ? imGroupId.mid(5).toLongLong() : 0;
    // A planned fault refuses the creation even when the reservation is valid.
    if (m_context.faults && m_context.faults->take(QStringLiteral("chat-groups.client-creation.refuse")))
        return false;
    // Turning the number back into a chat id must give the same text, so an id that merely parses
    // to a group's number is not enough.
    if (groupId < 1 || chatIds::imGroupId(groupId) != imGroupId || !introduction.startsWith(kCreationIntroductionPrefix))
        return false;
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT owner_id, grant_digest, status, expires_at FROM chat_group_client_creations WHERE group_id = ?", groupId);
    // The row must still be authorized, unexpired, owned by the creator and match the grant's
    // digest. Expiry is strict: a grant is already refused in the millisecond named by expires_at.
    return row && row->text("status") == QLatin1String("authorized") && row->integer("expires_at") > times::nowMs()
        && chatIds::imUserId(row->integer("owner_id")) == creator
        && row->text("grant_digest") == secrets::digest(introduction.mid(kCreationIntroductionPrefix.size()));
}

// Opens no transaction itself; both callers wrap it in one. The chat service's report and the
// client's confirmation may both arrive: the second finds the status no longer 'authorized' and
// changes nothing, so members are not written twice.
void ChatGroupCreationResource::complete(qint64 groupId)
{
    const std::optional<SqlRow> row
        = m_context.db.row("SELECT invitees, status FROM chat_group_client_creations WHERE group_id = ?", groupId);
    std::optional<ChatGroupRecord> group = m_store.group(groupId);
    if (!row || !group || row->text("status") != QLatin1String("authorized"))
        return;
    const qint64 now = times::nowMs();
    for (const qint64 userId : creationInviteeIds(row->text("invitees")))
        m_store.saveMember({groupId, userId, QStringLiteral("member"), QStringLiteral("active"), 1, std::nullopt, now});
    // This is what opens the group to the routes that ask for an active one.
    group->status = QStringLiteral("active");
    group->version += 1;
    m_store.saveGroup(*group);
    m_context.db.run("UPDATE chat_group_client_creations SET status = 'completed' WHERE group_id = ?", groupId);
}

// Although const, it writes to the database: each call for an uncompleted creation replaces the
// stored grant, so the one handed out before stops working. A caller must therefore pass on the
// grant from the latest call.
Json ChatGroupCreationResource::authorization(qint64 groupId, qint64 viewerId) const
{
    const std::optional<ChatGroupRecord> group = m_store.group(groupId);
    const std::optional<SqlRow> row = m_context.db.row(
        "SELECT invitees, status, expires_at, owner_id FROM chat_group_client_creations WHERE group_id = ?", groupId);
    Json data = Json::object();
    data["id"] = groupId;
    if (group)
        data["group"] = m_presenter.detail(*group, viewerId);
    // A group without a creation row counts as completed and gets no grant.
    const bool completed = !row || row->text("status") == QLatin1String("completed");
    data["creation_status"] = completed ? "client_create_completed" : "client_create_authorized";
    data["provider_group_id"] = json::utf8(chatIds::imGroupId(groupId));
    data["provider_group_type"] = "Public";
    data["provider_group_name"] = group ? json::utf8(group->name) : std::string();
    Json members = Json::array();
    if (row)
        for (const qint64 userId : creationInviteeIds(row->text("invitees")))
            members.push_back(json::utf8(chatIds::imUserId(userId)));
    data["initial_member_im_user_ids"] = std::move(members);
    data["code_delivery"] = "recoverable";
    if (row && !completed) {
        // A new grant each time it is handed out: only its digest is kept.
        const QString grant = secrets::randomToken(24);
        // Handed out at 1000000, a grant lasts until 1600000.
        const qint64 expiresAt = times::nowMs() + kCreationGrantLifetimeMs;
        m_context.db.run("UPDATE chat_group_client_creations SET grant_digest = ?, expires_at = ? WHERE group_id = ?",
            secrets::digest(grant), expiresAt, groupId);
        data["creation_grant"] = json::utf8(grant);
        data["creation_expires_at"] = json::utf8(times::iso(expiresAt));
    } else {
        // The keys stay in the answer as null, so its shape is the same with and without a grant.
        data["creation_grant"] = nullptr;
        data["creation_expires_at"] = nullptr;
    }
    return data;
}

// Checks the invitees, stores the group as pending and answers with the authorization to create it
// at the chat service. Nothing is written until every invitee has passed.
ApiReply ChatGroupCreationResource::create(ApiRequest &request)
{
    const qint64 owner = request.userId();
    const Json &body = request.json();
    // A missing list becomes an empty one, which the minimum below refuses. So does a value that
    // is not an array, since it adds no ids.
    const Json invitees = body.is_object() ? body.value("initial_invitees", Json::array()) : Json::array();
    // Each one is looked up: a list longer than a group may take is refused before any of it is.
    if (invitees.is_array() && invitees.size() > size_t(kCreationMaxInvitees))
        throw ApiError::badRequest(QStringLiteral("请选择 2～99 位好友"));
    QList<qint64> ids;
    if (invitees.is_array())
        for (const Json &invitee : invitees) {
            // An entry that is no object or has no usable user_id becomes 0 and fails the next
            // check.
            const qint64 id = invitee.is_object() ? json::integer(invitee, "user_id").value_or(0) : 0;
            if (id < 1 || id == owner || !m_context.accounts.byId(id))
                throw ApiError::badRequest(QStringLiteral("邀请的成员无效"));
            // A new group takes its first members unasked: only friends, or members of a group the owner manages.
            if (m_context.mayAddToGroup && !m_context.mayAddToGroup(owner, id))
                throw ApiError::badRequest(QStringLiteral("邀请的成员无效"));
            // Repeats are dropped before the minimum is applied: 5, 5, 7 counts as two invitees
            // and passes, 5, 5 as one and is refused.
            if (!ids.contains(id))
                ids.append(id);
        }
    if (ids.size() < kCreationMinInvitees || ids.size() > kCreationMaxInvitees)
        throw ApiError::badRequest(QStringLiteral("请选择 2～99 位好友"));
    const std::optional<Account> creator = m_context.accounts.byId(owner);
    if (!creator)
        throw ApiError::unauthorized();

    // The group is named after its first members, the way a new group chat is.
    QStringList names { creator->nickname };
    // At most three names, the owner's first: owner A with B, C and D gives "A、B、C". The account
    // is read without a check because each id was found above.
    for (const qint64 id : ids)
        if (names.size() < 3)
            names.append(m_context.accounts.byId(id)->nickname);
    const qint64 now = times::nowMs();
    qint64 groupId = 0;
    // Group, owner and creation row are stored together, so a group is not left without the row
    // that recover() and confirm() need.
    m_context.db.transaction([&] {
        // The id is needed before the insert, for the group code and the picture's key. An empty
        // table gives 1; group 12 gets the code 880012.
        groupId = m_context.db.scalar(0, "SELECT COALESCE(MAX(id), 0) + 1 FROM chat_groups");
        ChatGroupRecord group;
        group.id = groupId;
        group.name = names.join(QStringLiteral("、"));
        group.ownerId = owner;
        // Only the owner becomes a member now. The invitees are added, and the status turns to
        // "active", in complete().
        group.status = QStringLiteral("pending");
        group.joinPolicy = QStringLiteral("open");
        group.createdAt = now;
        group.groupCode = QString::number(880000 + groupId);
        group.avatarPath = samplePictures::avatar(m_context.media, QStringLiteral("group-%1").arg(groupId), group.name);
        m_store.saveGroup(group);
        m_store.saveMember({groupId, owner, QStringLiteral("owner"), QStringLiteral("active"), 1, std::nullopt, now});
        Json members = Json::array();
        for (const qint64 id : ids)
            members.push_back(id);
        // With expires_at equal to the present time the row is expired from the start;
        // authorization() then stores the first grant's digest and a real expiry.
        m_context.db.run("INSERT INTO chat_group_client_creations (group_id, owner_id, invitees, grant_digest, status,"
                         " expires_at, created_at) VALUES (?, ?, ?, '', 'authorized', ?, ?)",
            groupId, owner, QString::fromStdString(members.dump()), now, now);
    });
    // Called after the transaction, as it reads back the rows just written and makes the grant.
    Json data = authorization(groupId, owner);
    if (m_context.faults && m_context.faults->take(QStringLiteral("chat-groups.creation.not-recoverable"))) {
        // The grant made for this answer is not handed out: only the recovery of the authorization gives one.
        data["code_delivery"] = "not_recoverable";
        data["creation_grant"] = nullptr;
        data["creation_expires_at"] = nullptr;
    }
    return ApiReply::ok(data);
}

// For an owner whose client lost the grant or let it expire. An unfinished creation gets a new
// one; a completed one is answered too, with its status and a null grant.
ApiReply ChatGroupCreationResource::recover(ApiRequest &request)
{
    const qint64 groupId = request.idParam(QStringLiteral("chat_group_id"));
    const std::optional<SqlRow> row
        = m_context.db.row("SELECT owner_id FROM chat_group_client_creations WHERE group_id = ?", groupId);
    if (!row || !m_store.group(groupId))
        throw creationGroupMissing();
    if (row->integer("owner_id") != request.userId())
        throw ApiError::forbidden(QStringLiteral("只有群主可以继续创建群聊"));
    return ApiReply::ok(authorization(groupId, request.userId()));
}

// Lets the client finish the creation without relying on the chat service's own report. Repeating
// it is harmless: a completed creation gives the same answer and is not touched again.
ApiReply ChatGroupCreationResource::confirm(ApiRequest &request)
{
    const qint64 groupId = request.idParam(QStringLiteral("chat_group_id"));
    const std::optional<SqlRow> row
        = m_context.db.row("SELECT owner_id, status FROM chat_group_client_creations WHERE group_id = ?", groupId);
    if (!row || !m_store.group(groupId))
        throw creationGroupMissing();
    if (row->integer("owner_id") != request.userId())
        throw ApiError::forbidden(QStringLiteral("只有群主可以确认创建群聊"));
    // A missing provider_group_id becomes an empty string and is refused like a wrong one.
    if (request.optionalText("provider_group_id").value_or(QString()).trimmed() != chatIds::imGroupId(groupId))
        throw ApiError::badRequest(QStringLiteral("聊天群标识不一致"));
    if (row->text("status") != QLatin1String("completed")) {
        // The client's word is not enough: the chat service must list members for the group.
        // Without them, or without a chat service, the creation stays authorized and can be
        // confirmed later.
        if (!m_context.chat || m_context.chat->groupMemberIds(chatIds::imGroupId(groupId)).isEmpty())
            throw ApiError::conflict(40924, QStringLiteral("聊天服务尚未创建该群聊"));
        m_context.db.transaction([&] { complete(groupId); });
    }
    Json data = Json::object();
    data["chat_group_id"] = groupId;
    data["client_creation_confirmed"] = true;
    return ApiReply::ok(data);
}
