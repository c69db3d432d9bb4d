#pragma once

#include <QString>

#include <functional>

class AccountStore;
class ApiRouter;
class ChatHub;
class Database;
class FaultPlan;
class MediaStore;
class NotificationInbox;
class SessionTokenStore;

// What every endpoint family is given: the database, the router to register on, the shared stores, and the
// origin the server answers on (absolute URLs of pictures and share links are built on it).
struct ServerContext final {
    Database &db;
    ApiRouter &router;
    AccountStore &accounts;
    SessionTokenStore &sessions;
    MediaStore &media;
    // "https://127.0.0.1:18443", without a trailing slash.
    QString origin;
    // When the sample world was seeded (milliseconds since the epoch): the sample times no table holds count from
    // it, as the stored ones were placed from it. Set before routes are registered.
    qint64 seededAtMs = 0;
    // The chat service, for the families that act in chat (friends, groups); set before routes are registered.
    ChatHub *chat = nullptr;
    // Where the families deliver the notifications their actions produce (a like, a comment, a follow, a friend
    // request); the notifications family sets it when its schema is made, so it is there before any route runs.
    NotificationInbox *notifications = nullptr;
    // How a viewer knows another user, for public profiles: "friend", "shared_group" or "none" (the viewer's own
    // id is never asked). The friends family sets it; without it everybody is a stranger.
    std::function<QString(qint64 viewerId, qint64 userId)> relationshipOf = {};
    // Who may reach whom, set by the friends family and asked by the chat service as by the REST side: why a
    // sender may not write to a peer directly ("blocked", "not_friend"; empty when it may), and whether an
    // inviter may put an invitee into a new group unasked. Without them nothing is refused.
    std::function<QString(qint64 senderId, qint64 peerId)> directChatRefusal = {};
    std::function<bool(qint64 inviterId, qint64 inviteeId)> mayAddToGroup = {};
    // The failures armed on demand (core/fault_plan.h); the families that can fail so ask it. Null: none.
    FaultPlan *faults = nullptr;
    // Whether an account holds a membership payment order of this id; the order families set it, each asking the
    // one set before it for the orders it does not hold. Without it no order is anybody's.
    std::function<bool(qint64 userId, const QString &orderId)> holdsPaymentOrder = {};

    // origin + path for a served path ("/media/..."); empty for an empty path; an absolute URL unchanged.
    [[nodiscard]] QString absoluteUrl(const QString &path) const;
};
