/*
 * Hands out one-time upload tickets and turns the bytes posted with them into stored media and a
 * saved record. begin() files each ticket in m_tickets under its token's digest; the route handler
 * finds it by the same digest, removes it, checks the body and passes both to store(). Tickets
 * live only in memory, so a restart voids the unused ones.
 */
#include "chat/chat_uploads.h"

#include "chat/chat_store.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/media_store.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

namespace {

// The longest side of a thumbnail in pixels; a picture within it on both sides gets none.
constexpr int kChatThumbSide = 198;

// The thumbnail of a picture larger than the bubble. A reader told to scale a 1-bit picture hands back a 1-bit
// picture with a black-and-white table (a hatch in place of its colours), so those are read whole and scaled as
// 32-bit colour; every other picture is scaled by its reader, which for a JPEG costs a fraction of a full read.
QImage chatThumbnail(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Keeps the proportions: 1000x500 becomes 198x99.
    const QSize target = size.scaled(kChatThumbSide, kChatThumbSide, Qt::KeepAspectRatio);
    const QImage::Format format = reader.imageFormat();
    if (format != QImage::Format_Mono && format != QImage::Format_MonoLSB) {
        // Must be set before read(), which decodes straight to this size.
        reader.setScaledSize(target);
        return reader.read();
    }
    const QImage whole = reader.read();
    if (whole.isNull())
        return {};
    // The target already has the right proportions, so ignoring the ratio here does not distort;
    // ARGB32 keeps any transparency.
    return whole.convertToFormat(whole.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32)
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString chatFileExtension(const QString &fileName)
{
    // The whole suffix must match, so nothing but letters and digits reaches the stored name:
    // "a.JPG" gives "jpg", while "a.backup" (six letters) or no suffix gives "bin".
    static const QRegularExpression safe(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,5}")));
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return safe.match(suffix).hasMatch() ? suffix : QStringLiteral("bin");
}

} // namespace

ChatUploads::ChatUploads(ServerContext &context, ChatStore &store, std::function<qint64()> nowMs)
    : m_context(context)
    , m_store(store)
    , m_nowMs(std::move(nowMs))
{
}

ChatResult ChatUploads::begin(const QString &userId, const QString &kind, const QString &fileName)
{
    if (kind != QLatin1String("image") && kind != QLatin1String("file"))
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("kind is image or file"));
    const qint64 now = m_nowMs();
    int open = 0;
    // One pass drops everybody's expired tickets and counts this user's live ones. Abandoned
    // tickets are removed only here, so the sweep also bounds the table.
    for (auto it = m_tickets.begin(); it != m_tickets.end();) {
        if (it->expiresAtMs < now) {
            it = m_tickets.erase(it);
            continue;
        }
        open += it->userId == userId ? 1 : 0;
        ++it;
    }
    if (open >= kMaxOpenTickets)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("too many uploads at once"));
    const QString token = secrets::randomToken(24);
    // Only the digest is kept; the token itself leaves in the answer and cannot be read back from
    // the table.
    m_tickets.insert(secrets::digest(token), {userId, kind, fileName.trimmed(), now + kTicketLifetimeMs});
    return ChatResult::success(Json{{"upload_url", json::utf8(m_context.absoluteUrl(QStringLiteral("/im/uploads")))},
        {"upload_token", json::utf8(token)}});
}

ChatUpload ChatUploads::store(const Ticket &ticket, const QByteArray &bytes)
{
    ChatUpload upload;
    upload.uuid = secrets::uuid().remove(QLatin1Char('-'));
    upload.owner = ticket.userId;
    upload.kind = ticket.kind;
    upload.size = bytes.size();
    if (ticket.kind == QLatin1String("file")) {
        // The fallback name has no suffix, so such a file is stored as "bin".
        upload.fileName = ticket.fileName.isEmpty() ? QStringLiteral("文件") : ticket.fileName;
        upload.path = m_context.media.storeUpload(bytes, chatFileExtension(upload.fileName));
        m_store.saveUpload(upload);
        return upload;
    }
    // For pictures the extension comes from the bytes, not from the name the client gave.
    const QString extension = MediaStore::imageExtension(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Thrown before anything is stored, so a refused picture leaves no media or record.
    if (extension.isEmpty() || !size.isValid())
        throw ApiError(400, chatCode::kInvalidParameters, QStringLiteral("图片格式不支持"));
    upload.fileName = ticket.fileName;
    upload.width = size.width();
    upload.height = size.height();
    upload.path = m_context.media.storeUpload(bytes, extension);
    if (size.width() > kChatThumbSide || size.height() > kChatThumbSide) {
        const QImage thumb = chatThumbnail(bytes, size);
        QByteArray encoded;
        QBuffer out(&encoded);
        // A failed thumbnail does not fail the upload: the thumbnail fields are set only once the
        // PNG is encoded, and the original is recorded either way.
        if (!thumb.isNull() && out.open(QIODevice::WriteOnly) && thumb.save(&out, "PNG")) {
            upload.thumbPath = m_context.media.storeUpload(encoded, QStringLiteral("png"));
            upload.thumbWidth = thumb.width();
            upload.thumbHeight = thumb.height();
        }
    }
    // Saved last, when the paths it records have been stored.
    m_store.saveUpload(upload);
    return upload;
}

void ChatUploads::registerRoutes()
{
    // The route needs no login: the ticket names the owner. The handler captures this, so the
    // object must outlive the route.
    m_context.router.add("POST", QStringLiteral("/im/uploads"), [this](ApiRequest &request) {
        const QString token = QString::fromUtf8(request.header("X-Im-Upload-Token")).trimmed();
        const auto found = token.isEmpty() ? m_tickets.end() : m_tickets.find(secrets::digest(token));
        if (found == m_tickets.end() || found->expiresAtMs < m_nowMs())
            throw ApiError(401, chatCode::kUserSigInvalid, QStringLiteral("上传凭证无效或已过期"));
        // Copied because erasing invalidates the iterator. The ticket is spent before the body is
        // checked, so a refused upload needs a new begin().
        const Ticket ticket = found.value();
        m_tickets.erase(found);
        const QByteArray &bytes = request.body();
        // The route admits bodies up to the file limit, as the kind is known only from the ticket;
        // a 30 MiB picture is refused here.
        const qint64 limit = ticket.kind == QLatin1String("image") ? kMaxImageBytes : kMaxFileBytes;
        if (bytes.isEmpty())
            throw ApiError(400, chatCode::kInvalidParameters, QStringLiteral("文件内容为空"));
        if (bytes.size() > limit)
            throw ApiError(413, chatCode::kInvalidParameters, QStringLiteral("文件过大"));
        const ChatUpload upload = store(ticket, bytes);
        return ApiReply::ok(Json{{"uuid", json::utf8(upload.uuid)}, {"url", json::utf8(m_context.absoluteUrl(upload.path))},
            {"size", upload.size}, {"width", upload.width}, {"height", upload.height}});
    }, {RouteAccess::Anyone, false, BodyLimit::file(kMaxFileBytes, chatCode::kInvalidParameters, QStringLiteral("文件过大"))});
}
