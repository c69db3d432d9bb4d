#pragma once

#include <QString>

class AccountStore;
class ApiRouter;
class ChatHub;
class Database;
class MediaStore;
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
    // The chat service, for the families that act in chat (friends, groups); set before routes are registered.
    ChatHub *chat = nullptr;

    // origin + path for a served path ("/media/..."); empty for an empty path; an absolute URL unchanged.
    [[nodiscard]] QString absoluteUrl(const QString &path) const;
};
