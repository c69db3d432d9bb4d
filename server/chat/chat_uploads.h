#pragma once

#include "chat/chat_records.h"

#include <QHash>
#include <QString>

#include <functional>

class ChatStore;
class MediaStore;
struct ServerContext;

// Pictures and files for chat messages. A logged-in user asks for an upload over the socket ("beginUpload") and
// gets a one-time token for POST "/im/uploads", whose body is the file's bytes; the answer names the upload, and
// the message that is then sent carries it. The bytes go to the media folder, served at "/media/...".
class ChatUploads final {
public:
    static constexpr qint64 kMaxImageBytes = 28LL * 1024 * 1024;
    static constexpr qint64 kMaxFileBytes = 100LL * 1024 * 1024;
    static constexpr qint64 kTicketLifetimeMs = 10LL * 60 * 1000;
    // Unused tickets a user may hold at once.
    static constexpr int kMaxOpenTickets = 16;

    ChatUploads(ServerContext &context, ChatStore &store, std::function<qint64()> nowMs);

    // A ticket for one upload of the user: {"upload_url", "upload_token"}.
    ChatResult begin(const QString &userId, const QString &kind, const QString &fileName);
    void registerRoutes();

private:
    struct Ticket {
        QString userId;
        QString kind;
        QString fileName;
        qint64 expiresAtMs = 0;
    };

    ChatUpload store(const Ticket &ticket, const QByteArray &bytes);

    ServerContext &m_context;
    ChatStore &m_store;
    std::function<qint64()> m_nowMs;
    QHash<QString, Ticket> m_tickets; // by the digest of the token
};
