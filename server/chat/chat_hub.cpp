/*
 * Joins the chat's parts into one service for the HTTP routes, the sockets and the other modules.
 * The constructor builds the parts on one another and links them by callbacks, so ChatService can
 * push, ask who is online and apply the platform's rules without holding the sockets itself. A
 * chat login rests on a sig tied to the platform session that asked for it, so ending that session
 * ends the chat login too. The group and message calls turn platform user ids into chat ids and
 * run the service within a store transaction.
 */
#include "chat/chat_hub.h"

#include "chat/chat_ids.h"
#include "chat/chat_operations.h"
#include "chat/chat_responder.h"
#include "chat/chat_service.h"
#include "chat/chat_sessions.h"
#include "chat/chat_store.h"
#include "chat/chat_uploads.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/session_token_store.h"

#include <QWebSocket>

namespace {

constexpr qint64 kChatSdkAppId = 1400000001;
// Seven days are 604800 seconds; the clock counts in milliseconds, so each use multiplies by 1000.
constexpr qint64 kChatUserSigValiditySeconds = 7LL * 24 * 3600;

QStringList chatUserIds(const QList<qint64> &userIds)
{
    QStringList ids;
    for (const qint64 id : userIds)
        ids.append(chatIds::imUserId(id));
    return ids;
}

} // namespace

ChatHub::ChatHub(ServerContext &context)
    : m_context(context)
    , m_nowMs([] { return times::nowMs(); })
    , m_store(std::make_unique<ChatStore>(context))
    , m_service(std::make_unique<ChatService>(*m_store))
{
    // Reads m_nowMs at each call instead of copying it, so a clock given later to setClock() also
    // reaches the service and the uploads.
    const auto now = [this] { return m_nowMs(); };
    m_service->setClock(now);
    m_uploads = std::make_unique<ChatUploads>(context, *m_store, now);
    m_operations = std::make_unique<ChatOperations>(*m_service, *m_uploads);
    m_sessions = std::make_unique<ChatSessions>(*m_service, *m_store, *m_operations, kChatSdkAppId);
    // The account named here has to stay the same as the one the presence check below counts as
    // online.
    m_responder = std::make_unique<ChatResponder>(*m_service, chatIds::imUserId(10003), chatIds::imGroupId(302));
    // The service exists before the sessions do, so it gets its way to the sockets as callbacks;
    // they look up m_sessions only when called.
    m_service->setPush([this](const QString &userId, const QString &op, const Json &data) { m_sessions->push(userId, op, data); });
    m_service->setPushFrame([this](const QString &userId, const QString &frame) { m_sessions->pushFrame(userId, frame); });
    // The answering account answers whether or not a socket of its own is open: it counts as present.
    m_service->setOnline([this, responder = chatIds::imUserId(10003)](const QString &userId) {
        return userId == responder || m_sessions->isOnline(userId);
    });
    m_service->setDeliveryObserver([this](const ChatMessage &message) { m_responder->onDelivered(message); });
    // Called when platform sessions end, whichever part ended them. The callback holds this, so
    // the destructor has to take it back.
    context.sessions.setEndedListener([this](const QStringList &sessionIds) { endSessions(sessionIds); });
    // The platform's relationships decide who reaches whom; its own accounts (no platform user) are not asked.
    m_service->setContactRules(
        [this](const QString &sender, const QString &receiver) {
            const qint64 from = chatIds::userIdOf(sender);
            const qint64 to = chatIds::userIdOf(receiver);
            // Looked up per message, so a rule set after the hub was made still counts. With no
            // rule, or when either side has no platform user, the message passes.
            if (!m_context.directChatRefusal || from <= 0 || to <= 0)
                return chatCode::kOk;
            const QString reason = m_context.directChatRefusal(from, to);
            if (reason.isEmpty())
                return chatCode::kOk;
            // Only "blocked" has a code of its own; any other reason is reported as not being
            // friends.
            return reason == QLatin1String("blocked") ? chatCode::kSendBlocked : chatCode::kSendNotFriends;
        },
        [this](const QString &creator, const QString &member) {
            const qint64 inviter = chatIds::userIdOf(creator);
            const qint64 invitee = chatIds::userIdOf(member);
            // Stricter than the direct rule: without a rule everyone may be added, but once one is
            // set an account with no platform user is refused instead of let through.
            return !m_context.mayAddToGroup || (inviter > 0 && invitee > 0 && m_context.mayAddToGroup(inviter, invitee));
        });
}

ChatHub::~ChatHub()
{
    // The session store belongs to the platform and outlives the hub, so a listener left behind
    // would call a destroyed object.
    m_context.sessions.setEndedListener({});
    // The sockets go first: nothing they do may reach the service after it went.
    m_sessions.reset();
}

void ChatHub::setClock(std::function<qint64()> nowMs)
{
    m_nowMs = std::move(nowMs);
}

void ChatHub::setResponderDelayMs(int ms)
{
    m_responder->setDelayMs(ms);
}

int ChatHub::socketCount() const
{
    return m_sessions->socketCount();
}

void ChatHub::createSchema()
{
    m_store->createSchema();
}

void ChatHub::registerRoutes()
{
    m_context.router.add("POST", v1(QStringLiteral("/im/session")), [this](ApiRequest &request) {
        // The sig is made for the signed-in caller and tied to the session of this request; no
        // user id is taken from the body. An empty sig means the caller has no chat account, which
        // is answered as not found.
        const QString sig = issueUserSig(request.userId(), kChatUserSigValiditySeconds, request.sessionId());
        if (sig.isEmpty())
            throw ApiError::notFound(QStringLiteral("用户不存在"));
        const qint64 expiresAt = m_nowMs() + kChatUserSigValiditySeconds * 1000;
        return ApiReply::ok(Json{{"sdk_app_id", sdkAppId()}, {"im_user_id", json::utf8(chatIds::imUserId(request.userId()))},
            {"user_sig", json::utf8(sig)}, {"expires_at", json::utf8(times::iso(expiresAt))}, {"environment", "local"},
            {"account_status", "active"}, {"retry_after_seconds", 0}});
    }, {RouteAccess::User});
    m_uploads->registerRoutes();
}

void ChatHub::accept(std::unique_ptr<QWebSocket> socket)
{
    // Only the path is compared, so a query after it does no harm.
    if (socket->requestUrl().path() != QLatin1String(kSocketPath)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
        // close() leaves the socket with events still to handle, so it is released from the
        // pointer and deleted later from the event loop, not on return.
        socket.release()->deleteLater();
        return;
    }
    m_sessions->accept(std::move(socket));
}

QString ChatHub::issueUserSig(qint64 userId, qint64 validitySeconds, const QString &sessionId)
{
    const QString chatUser = chatIds::imUserId(userId);
    // The empty text is the failure sign; nothing is stored for a user without a chat account.
    if (!m_store->account(chatUser))
        return {};
    const qint64 now = m_nowMs();
    // Clearing old sigs at each issue keeps the table from filling with ones nobody can use.
    m_store->dropExpiredUserSigs(now);
    const QString sig = QStringLiteral("lpsig_") + secrets::randomToken(32);
    // Only the digest is stored, so the sig itself cannot be read back from the database. The
    // digest covers the prefix too, so a check has to hash the whole text.
    m_store->saveUserSig(secrets::digest(sig), chatUser, now + validitySeconds * 1000, sessionId);
    return sig;
}

void ChatHub::endSessions(const QStringList &sessionIds)
{
    // Both steps are needed: dropping the sigs stops new logins, and ending the logins reaches
    // sockets already in. The sigs go first, so a client cut off by the second step has nothing
    // left to log in with.
    m_store->dropUserSigsOf(sessionIds);
    m_sessions->endLoginsOf(sessionIds);
}

qint64 ChatHub::sdkAppId() const
{
    return kChatSdkAppId;
}

bool ChatHub::createGroup(const QString &imGroupId, const QString &groupType, const QString &name, const QString &faceUrl,
    qint64 ownerId, const QList<qint64> &memberIds)
{
    ChatGroupRequest request;
    request.groupId = imGroupId;
    request.groupType = groupType;
    request.name = name;
    request.faceUrl = faceUrl;
    // The owner is added apart from memberIds, whose users all get the plain member role.
    request.members.append({chatIds::imUserId(ownerId), chatCode::kRoleOwner, {}});
    for (const qint64 id : memberIds)
        request.members.append({chatIds::imUserId(id), chatCode::kRoleMember, {}});
    bool created = false;
    // The result leaves through the captured variable. A refusal by the service is an ordinary
    // return, not an exception, so the transaction ends as it does on success; the group calls
    // below work the same way.
    m_store->transaction([&] { created = m_service->createGroup({}, request).ok(); });
    return created;
}

bool ChatHub::addGroupMembers(const QString &imGroupId, const QList<qint64> &userIds)
{
    // No operator is passed on, unlike in removal, so whether someone may add these users has to
    // be settled by the caller.
    bool done = false;
    m_store->transaction([&] { done = m_service->addMembers(imGroupId, chatUserIds(userIds)); });
    return done;
}

bool ChatHub::removeGroupMembers(const QString &imGroupId, qint64 operatorId, const QList<qint64> &userIds)
{
    bool done = false;
    m_store->transaction([&] { done = m_service->kickMembers(imGroupId, chatIds::imUserId(operatorId), chatUserIds(userIds)); });
    return done;
}

bool ChatHub::quitGroup(const QString &imGroupId, qint64 userId)
{
    bool done = false;
    m_store->transaction([&] { done = m_service->quitGroup(imGroupId, chatIds::imUserId(userId)); });
    return done;
}

bool ChatHub::dismissGroup(const QString &imGroupId, qint64 operatorId)
{
    bool done = false;
    m_store->transaction([&] { done = m_service->dismissGroup(imGroupId, chatIds::imUserId(operatorId)); });
    return done;
}

bool ChatHub::setGroupAdministrator(const QString &imGroupId, qint64 operatorId, qint64 userId, bool admin)
{
    bool done = false;
    m_store->transaction([&] { done = m_service->setAdministrator(imGroupId, chatIds::imUserId(operatorId), chatIds::imUserId(userId), admin); });
    return done;
}

bool ChatHub::transferGroupOwner(const QString &imGroupId, qint64 operatorId, qint64 newOwnerId)
{
    bool done = false;
    m_store->transaction([&] { done = m_service->transferOwner(imGroupId, chatIds::imUserId(operatorId), chatIds::imUserId(newOwnerId)); });
    return done;
}

bool ChatHub::setGroupProfile(const QString &imGroupId, const QString &name, const QString &introduction,
    const QString &notification, const QString &faceUrl)
{
    // Here too the service is not told who asks, so the caller decides who may change the profile.
    bool done = false;
    m_store->transaction([&] { done = m_service->setGroupProfile(imGroupId, name, introduction, notification, faceUrl); });
    return done;
}

QList<qint64> ChatHub::groupMemberIds(const QString &imGroupId) const
{
    // Chat accounts without a platform user are left out, so the list can be shorter than the
    // group's membership.
    QList<qint64> ids;
    for (const auto &member : m_service->groupMemberIds(imGroupId))
        if (const qint64 id = chatIds::userIdOf(member); id > 0)
            ids.append(id);
    return ids;
}

bool ChatHub::postServiceMessage(
    const QString &imGroupId, const QString &serviceAccount, const QString &nickName, const QString &customData)
{
    bool done = false;
    m_store->transaction([&] {
        // In the same transaction as the message, so the sender's account is there before the post
        // that names it.
        m_store->ensureServiceAccount(serviceAccount, nickName);
        // No value back from the service means nothing was posted, which the caller sees as false.
        done = m_service
                   ->postToGroup(serviceAccount, imGroupId,
                       Json{{"elem_type", chatCode::kElemCustom}, {"custom_elem_data", json::utf8(customData)},
                           {"custom_elem_desc", ""}, {"custom_elem_ext", ""}})
                   .has_value();
    });
    return done;
}

bool ChatHub::sendC2cText(qint64 fromUserId, qint64 toUserId, const QString &text)
{
    bool done = false;
    m_store->transaction([&] {
        // The message is dated by the hub's clock, so a clock set through setClock() applies here
        // as well.
        done = m_service
                   ->import(chatIds::imUserId(fromUserId), chatIds::imUserId(toUserId), {},
                       Json{{"elem_type", chatCode::kElemText}, {"text_elem_content", json::utf8(text)}}, m_nowMs(), true)
                   .has_value();
    });
    return done;
}
