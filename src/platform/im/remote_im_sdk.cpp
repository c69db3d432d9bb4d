/*
 * Keeps the login state of the chat SDK and stands between its callers, the socket and the
 * listeners. Service requests pass gate() and go out through ask() or askVoid(); a login goes
 * around the gate, because it has to open the socket and set the user first. Pushes take the
 * opposite way: onPush() finds the handler of the op, which decodes the data and dispatches it to
 * the listener set. A lost socket clears only m_online, while endLogin() clears m_loginUser too,
 * and the answers of later calls depend on that difference. initSdk() has to come before login().
 */
#include "platform/im/remote_im_sdk.h"

#include "platform/im/im_sdk_listener_set.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/remote_im_codec.h"
#include "platform/im/remote_im_sdk_calls.h"
#include "platform/im/remote_im_transfers.h"
#include "utils/json_read.h"

#include <QHash>

RemoteImSdk::RemoteImSdk(QUrl endpoint, QObject *parent)
    : QObject(parent)
    , m_connection(new RemoteImConnection(std::move(endpoint), this))
    , m_transfers(new RemoteImTransfers(this))
{
    // Connected before any login can open the socket, so neither an early push nor an early loss
    // goes unheard.
    connect(m_connection, &RemoteImConnection::pushed, this, &RemoteImSdk::onPush);
    connect(m_connection, &RemoteImConnection::lost, this, &RemoteImSdk::onLost);
}

RemoteImSdk::~RemoteImSdk() = default;

// Initialization is checked first, so after unInitSdk(), which clears both states, the answer is
// kSdkNotInitialized. m_online is left out on purpose of the check: after a loss the user is still
// set, gate() gives 0, and the connection itself answers kNetworkUnavailable.
int RemoteImSdk::gate() const
{
    if (!m_initialized)
        return ImSdkCode::kSdkNotInitialized;
    return m_loginUser.isEmpty() ? ImSdkCode::kNotLoggedIn : 0;
}

void RemoteImSdk::post(std::function<void()> fn)
{
    // With this as the timer's context Qt drops the call when the object is destroyed, so fn may
    // capture this without a guard.
    QTimer::singleShot(0, this, std::move(fn));
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::askVoid(const QString &op, const Json &data)
{
    if (const int code = gate())
        return remoteimsdk::later(this, remoteimsdk::failure<void>(code));
    // The coroutine lambda captures nothing and takes the call as a parameter. The lambda object
    // is gone at the end of this statement, while parameters move into the coroutine frame and
    // last until the answer comes; a capture would dangle.
    return [](QCoro::Task<RemoteImAnswer> call) -> QCoro::Task<ImSdkResult<void>> {
        const RemoteImAnswer answer = co_await std::move(call);
        co_return ImSdkResult<void>{answer.code, answer.desc};
    }(m_connection->call(op, data));
}

// Touches neither the socket nor the listeners, so callers close or notify themselves. From here
// on gate() answers kNotLoggedIn and onPush() drops what arrives.
void RemoteImSdk::endLogin()
{
    m_loginUser.clear();
    m_online = false;
}

void RemoteImSdk::onLost()
{
    // Cleared before the dispatch, so a listener that asks for the login status already sees the
    // loss. The exchange also keeps the notice to one per login: a socket lost before the login
    // was answered, or after endLogin(), reports nothing. m_loginUser stays, which lets later
    // calls fail with the network code instead of kNotLoggedIn.
    const bool wasOnline = std::exchange(m_online, false);
    if (wasOnline)
        m_listeners.dispatchConnection([](ImSdkConnectionListener &l) {
            l.onConnectFailed(ImSdkCode::kNetworkUnavailable, QStringLiteral("connection to the chat service lost"));
        });
}

void RemoteImSdk::onPush(const QString &op, const Json &data)
{
    using Handler = std::function<void(RemoteImSdk &, const Json &)>;
    // Built once, on the first push, and shared by all RemoteImSdk objects. That is why a handler
    // takes the SDK as an argument: one that captured this would keep serving the first object.
    static const QHash<QString, Handler> kHandlers{
        {QStringLiteral("kickedOffline"), [](RemoteImSdk &sdk, const Json &) {
             if (sdk.m_loginUser.isEmpty())
                 return;
             // The login ends before the listener hears of it, so a call made from inside the
             // callback is already refused with kNotLoggedIn.
             sdk.endLogin();
             sdk.m_listeners.dispatchConnection([&](ImSdkConnectionListener &l) { l.onKickedOffline(); });
         }},
        {QStringLiteral("userSigExpired"), [](RemoteImSdk &sdk, const Json &) {
             if (sdk.m_loginUser.isEmpty())
                 return;
             sdk.endLogin();
             sdk.m_listeners.dispatchConnection([&](ImSdkConnectionListener &l) { l.onUserSigExpired(); });
         }},
        {QStringLiteral("selfInfoUpdated"), [](RemoteImSdk &sdk, const Json &d) {
             sdk.m_listeners.dispatchConnection([&](ImSdkConnectionListener &l) {
                 l.onSelfInfoUpdated(RemoteImCodec::user(JsonRead::lenientObject(d, "user")));
             });
         }},
        {QStringLiteral("newMessage"), [](RemoteImSdk &sdk, const Json &d) {
             const ImSdkMessage message = ImSdkMessage::fromJson(JsonRead::lenientObject(d, "message"));
             // The dispatched lambda holds message by reference, as the other handlers do with
             // their locals. The listener set must therefore run it before returning; a deferred
             // dispatch would need copies.
             sdk.m_listeners.dispatchMessage([&](auto &l) { l.onRecvNewMessage(message); });
         }},
        {QStringLiteral("messageModified"), [](RemoteImSdk &sdk, const Json &d) {
             const ImSdkMessage message = ImSdkMessage::fromJson(JsonRead::lenientObject(d, "message"));
             sdk.m_listeners.dispatchMessage([&](auto &l) { l.onRecvMessageModified(message); });
         }},
        {QStringLiteral("messageRevoked"), [](RemoteImSdk &sdk, const Json &d) {
             // Only the id is handed on, so a listener has to find the message among those it
             // already holds.
             const QString msgId = JsonRead::lenientString(d, "msg_id");
             sdk.m_listeners.dispatchMessage([&](auto &l) { l.onRecvMessageRevoked(msgId); });
         }},
        {QStringLiteral("c2cReadReceipt"), [](RemoteImSdk &sdk, const Json &d) {
             const auto receipts = RemoteImCodec::c2cReceipts(d);
             sdk.m_listeners.dispatchMessage([&](auto &l) { l.onRecvC2cReadReceipt(receipts); });
         }},
        {QStringLiteral("groupReadReceipts"), [](RemoteImSdk &sdk, const Json &d) {
             // The same decoder reads the answer of getMessageReadReceipts(), so the push and the
             // answer must keep one shape.
             const auto receipts = RemoteImCodec::groupReceipts(d);
             sdk.m_listeners.dispatchMessage([&](auto &l) { l.onRecvMessageReadReceipts(receipts); });
         }},
        {QStringLiteral("newConversation"), [](RemoteImSdk &sdk, const Json &d) {
             // Decoded once ahead of the dispatch, so the listeners share one list however many
             // are registered.
             const auto list = RemoteImCodec::conversations(d, "conversations");
             sdk.m_listeners.dispatchConversation( [&](auto &l) { l.onNewConversation(list); });
         }},
        {QStringLiteral("conversationChanged"), [](RemoteImSdk &sdk, const Json &d) {
             const auto list = RemoteImCodec::conversations(d, "conversations");
             sdk.m_listeners.dispatchConversation( [&](auto &l) { l.onConversationChanged(list); });
         }},
        {QStringLiteral("conversationDeleted"), [](RemoteImSdk &sdk, const Json &d) {
             const QStringList ids = JsonRead::lenientStringList(d, "conversation_ids");
             sdk.m_listeners.dispatchConversation( [&](auto &l) { l.onConversationDeleted(ids); });
         }},
        {QStringLiteral("totalUnreadChanged"), [](RemoteImSdk &sdk, const Json &d) {
             const qint64 total = JsonRead::lenientInt(d, "total");
             sdk.m_listeners.dispatchConversation(
                 [&](auto &l) { l.onTotalUnreadMessageCountChanged(total); });
         }},
        {QStringLiteral("memberLeave"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             const auto member = RemoteImCodec::member(JsonRead::lenientObject(d, "member"));
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onMemberLeave(group, member); });
         }},
        {QStringLiteral("memberKicked"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             // This op is the member read from op_user, not the push name that onPush() looks up.
             const auto op = RemoteImCodec::member(JsonRead::lenientObject(d, "op_user"));
             const auto members = RemoteImCodec::members(d, "members");
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onMemberKicked(group, op, members); });
         }},
        {QStringLiteral("quitFromGroup"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onQuitFromGroup(group); });
         }},
        {QStringLiteral("groupDismissed"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             const auto op = RemoteImCodec::member(JsonRead::lenientObject(d, "op_user"));
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onGroupDismissed(group, op); });
         }},
        {QStringLiteral("groupInfoChanged"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             // Takes the whole push data rather than one field, unlike the member decoders above,
             // which get an object or a key.
             const auto changes = RemoteImCodec::groupChanges(d);
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onGroupInfoChanged(group, changes); });
         }},
        {QStringLiteral("grantAdministrator"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             const auto op = RemoteImCodec::member(JsonRead::lenientObject(d, "op_user"));
             const auto members = RemoteImCodec::members(d, "members");
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onGrantAdministrator(group, op, members); });
         }},
        {QStringLiteral("revokeAdministrator"), [](RemoteImSdk &sdk, const Json &d) {
             const QString group = JsonRead::lenientString(d, "group_id");
             const auto op = RemoteImCodec::member(JsonRead::lenientObject(d, "op_user"));
             const auto members = RemoteImCodec::members(d, "members");
             sdk.m_listeners.dispatchGroup([&](auto &l) { l.onRevokeAdministrator(group, op, members); });
         }},
        {QStringLiteral("userStatusChanged"), [](RemoteImSdk &sdk, const Json &d) {
             // Shares its decoder with getUserStatus(), so a change of the status format affects
             // both.
             const auto statuses = RemoteImCodec::statuses(d);
             sdk.m_listeners.dispatchUserStatus([&](auto &l) { l.onUserStatusChanged(statuses); });
         }},
    };
    // A push is for the login on this socket; none is heard while logged out.
    if (m_loginUser.isEmpty())
        return;
    // An op without an entry is dropped silently, so a new kind of push needs an entry here before
    // any listener can hear it.
    if (const auto handler = kHandlers.constFind(op); handler != kHandlers.constEnd())
        (*handler)(*this, data);
}

QCoro::Task<ImSdkResult<bool>> RemoteImSdk::initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener)
{
    // Refused before any state changes: an app id of 0 or -1 leaves an earlier initialization and
    // its login as they were.
    if (sdkAppId <= 0)
        return remoteimsdk::later(this, ImSdkResult<bool>{ImSdkCode::kInvalidParameters, QStringLiteral("app id must be positive"), false});
    // Another app id cannot keep the old login. After initSdk(5), initSdk(7) ends the login and
    // closes the socket, while a second initSdk(5) skips this block, keeps the login and only
    // replaces the connection listener. The login ends before the close, so a loss reported by
    // closing finds m_online false and onLost() stays quiet.
    if (m_initialized && m_sdkAppId != sdkAppId) {
        endLogin();
        m_connection->close();
    }
    m_initialized = true;
    m_sdkAppId = sdkAppId;
    m_listeners.setConnection(listener);
    return remoteimsdk::later(this, ImSdkResult<bool>{0, {}, true});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::unInitSdk()
{
    // Same order as in initSdk(): with m_online already false, closing the socket cannot reach the
    // listener as a failed connection.
    endLogin();
    m_connection->close();
    m_initialized = false;
    m_sdkAppId = 0;
    m_listeners.clear();
    // Local deletions last until here. logout() leaves them, so they still apply after another
    // login on this object.
    m_locallyDeleted.clear();
    return remoteimsdk::later(this, ImSdkResult<void>{});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::login(const QString &userId, const QString &userSig)
{
    // Not gate(), which would also ask for a logged in user and so refuse the first login.
    if (!m_initialized)
        return remoteimsdk::later(this, remoteimsdk::failure<void>(ImSdkCode::kSdkNotInitialized));
    return loginFlow(userId, userSig);
}

// Both texts are taken by value because the coroutine outlives the call: references to the
// caller's strings could dangle after the first wait.
QCoro::Task<ImSdkResult<void>> RemoteImSdk::loginFlow(QString userId, QString userSig)
{
    const QPointer<RemoteImSdk> self(this);
    // A count and not a flag, since logins may overlap: with two under way, the first to finish
    // leaves 1 and getLoginStatus() can still answer LoggingIn.
    ++m_pendingLogins;
    // Posted, so the listener hears onConnecting on a later turn and not from inside the caller's
    // login().
    post([this] {
        m_listeners.dispatchConnection([](ImSdkConnectionListener &l) { l.onConnecting(); });
    });
    auto opening = m_connection->open();
    const bool open = co_await std::move(opening);
    // Has to come before any member is touched, the counter included. If the object went away
    // during the wait, this throws CancelledError and the rest of the coroutine never runs.
    remoteimsdk::requireAlive(self);
    if (!open) {
        --m_pendingLogins;
        co_return ImSdkResult<void>{ImSdkCode::kNetworkUnavailable, QStringLiteral("chat service not reachable")};
    }
    // A change of user ends the old login before the request goes out, so pushes arriving
    // meanwhile are not delivered under the old name. A repeated login of the same user keeps its
    // state and goes on hearing pushes.
    if (!m_loginUser.isEmpty() && m_loginUser != userId)
        endLogin();
    // Sent straight to the connection, because ask() would stop at gate() while no user is set.
    auto call = m_connection->call(QStringLiteral("login"),
        Json{{"user_id", userId.toStdString()}, {"user_sig", userSig.toStdString()}, {"sdk_app_id", m_sdkAppId}});
    const RemoteImAnswer answer = co_await std::move(call);
    remoteimsdk::requireAlive(self);
    // Counted down before the code is looked at, so a refused login and an accepted one both leave
    // the count right.
    --m_pendingLogins;
    if (answer.code != 0)
        co_return ImSdkResult<void>{answer.code, answer.desc};
    // User and online state are set before onConnectSuccess, so a listener can send requests from
    // inside that callback and pass gate().
    m_loginUser = userId;
    m_online = true;
    m_listeners.dispatchConnection([](ImSdkConnectionListener &l) { l.onConnectSuccess(); });
    co_return ImSdkResult<void>{};
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::logout()
{
    if (!m_initialized)
        return remoteimsdk::later(this, remoteimsdk::failure<void>(ImSdkCode::kSdkNotInitialized));
    // Read before endLogin(), which clears m_online. After a loss, or without a login, there is
    // nobody to tell and the logout succeeds locally.
    const bool tell = m_online && m_connection->isOpen();
    endLogin();
    if (!tell)
        return remoteimsdk::later(this, ImSdkResult<void>{});
    // Logged out here whatever the service answers; a lost answer leaves nothing to undo.
    return [](QCoro::Task<RemoteImAnswer> call) -> QCoro::Task<ImSdkResult<void>> {
        co_await std::move(call);
        co_return ImSdkResult<void>{};
    }(m_connection->call(QStringLiteral("logout")));
}

QCoro::Task<ImSdkResult<int>> RemoteImSdk::getLoginStatus()
{
    ImSdkLoginStatusCode status = ImSdkLoginStatusCode::LoggedOut;
    // An online login wins over a pending one: a second login of the same user reports LoggedIn
    // throughout. A change of user reports LoggingIn once loginFlow() has ended the old login. The
    // socket is asked as well, so a closed one does not count as logged in even while m_online is
    // still set.
    if (m_initialized && m_online && m_connection->isOpen())
        status = ImSdkLoginStatusCode::LoggedIn;
    else if (m_pendingLogins > 0)
        status = ImSdkLoginStatusCode::LoggingIn;
    return remoteimsdk::later(this, ImSdkResult<int>{0, {}, static_cast<int>(status)});
}

QCoro::Task<ImSdkResult<QString>> RemoteImSdk::getLoginUser()
{
    // Goes by m_online and not by m_loginUser alone: after a loss the name is still stored, but
    // the answer is an empty text.
    return remoteimsdk::later(this, ImSdkResult<QString>{0, {}, m_online ? m_loginUser : QString()});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener)
{
    // Registered at once so that no push between the call and its answer is missed.
    return remoteimsdk::later(this, m_listeners.add(listener));
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener)
{
    // Takes effect during the call, before the task settles. The answer is a success even for a
    // listener that was not registered.
    m_listeners.remove(listener);
    return remoteimsdk::later(this, ImSdkResult<void>{});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::addConversationListener(ImSdkConversationListener *listener)
{
    // The argument is evaluated first, so the listener is in the set before later() starts its
    // timer; what add() returns becomes the answer.
    return remoteimsdk::later(this, m_listeners.add(listener));
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::removeConversationListener(ImSdkConversationListener *listener)
{
    m_listeners.remove(listener);
    return remoteimsdk::later(this, ImSdkResult<void>{});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::addGroupListener(ImSdkGroupListener *listener)
{
    return remoteimsdk::later(this, m_listeners.add(listener));
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::removeGroupListener(ImSdkGroupListener *listener)
{
    m_listeners.remove(listener);
    return remoteimsdk::later(this, ImSdkResult<void>{});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::addUserStatusListener(ImSdkUserStatusListener *listener)
{
    return remoteimsdk::later(this, m_listeners.add(listener));
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::removeUserStatusListener(ImSdkUserStatusListener *listener)
{
    m_listeners.remove(listener);
    return remoteimsdk::later(this, ImSdkResult<void>{});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::setSelfInfo(const QString &nickName, const QString &faceUrl)
{
    // Both fields always go out. An empty nickName or faceUrl is sent as an empty text, not left
    // out, so a caller changing one has to pass the other too.
    return askVoid(QStringLiteral("setSelfInfo"), Json{{"nick_name", nickName.toStdString()}, {"face_url", faceUrl.toStdString()}});
}

QCoro::Task<ImSdkResult<QList<ImSdkUserFullInfo>>> RemoteImSdk::getUsersInfo(const QStringList &userIds)
{
    // The decoder runs only when the answer's code is 0; on failure the list stays empty and code
    // and desc are passed on.
    return ask<QList<ImSdkUserFullInfo>>(QStringLiteral("getUsersInfo"), Json{{"user_ids", RemoteImCodec::texts(userIds)}},
        &RemoteImCodec::users);
}
