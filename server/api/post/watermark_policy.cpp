/*
 * Keeps each author's watermark settings and draws the watermark text on a picture. read combines
 * the creators table, the saved row and the account's nickname into one State and hashes that into
 * its token. save goes through read twice, first to compare the version and then to return the
 * state with its new version and token. stamp needs no settings and works on bytes in memory
 * alone.
 */
#include "api/post/watermark_policy.h"

#include "core/server_context.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

const QStringList &WatermarkPolicy::allScopes()
{
    static const QStringList scopes{QStringLiteral("creator"), QStringLiteral("personal"), QStringLiteral("community")};
    return scopes;
}

Json WatermarkPolicy::State::toJson() const
{
    Json data = Json::object();
    data["eligible"] = eligible;
    data["available"] = available;
    data["enabled"] = enabled;
    Json list = Json::array();
    for (const QString &scope : scopes)
        list.push_back(json::utf8(scope));
    data["scopes"] = std::move(list);
    data["watermark_text"] = json::utf8(watermarkText);
    data["token"] = json::utf8(token);
    data["version"] = version;
    return data;
}

WatermarkPolicy::WatermarkPolicy(ServerContext &context)
    : m_context(context)
{
}

WatermarkPolicy::State WatermarkPolicy::read(qint64 userId) const
{
    State state;
    // Eligibility is looked up on each read and not saved with the settings. An author who stops
    // being a creator can still have the switch on, which is why applies() asks for both.
    state.eligible = m_context.db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", userId) > 0;
    // The state of an author who never saved: switched off, "creator" as the one scope, version 1.
    // A first save must therefore expect version 1, and it stores version 2.
    state.scopes = {QStringLiteral("creator")};
    if (const std::optional<SqlRow> row
        = m_context.db.row("SELECT enabled, scopes, version FROM post_watermarks WHERE user_id = ?", userId)) {
        state.enabled = row->integer("enabled") != 0;
        state.version = row->integer("version");
        state.scopes.clear();
        const Json scopes = row->json("scopes");
        // Walking the fixed list and not the stored one gives a stable order, which the token
        // depends on, and drops names that are no longer scopes. A stored value that is not an
        // array leaves the scopes empty.
        for (const QString &scope : allScopes()) {
            if (scopes.is_array() && std::find(scopes.begin(), scopes.end(), Json(json::utf8(scope))) != scopes.end())
                state.scopes.append(scope);
        }
    }
    const std::optional<Account> account = m_context.accounts.byId(userId);
    state.watermarkText = QStringLiteral("@") + (account ? account->nickname : QString());
    // The hashed text looks like "1|1|1|creator,personal|@Ann|3". As the nickname is part of it, a
    // rename changes the token even though the version stays the same.
    const QString identity = QStringLiteral("%1|%2|%3|%4|%5|%6")
                                 .arg(state.eligible)
                                 .arg(state.available)
                                 .arg(state.enabled)
                                 .arg(state.scopes.join(QLatin1Char(',')), state.watermarkText)
                                 .arg(state.version);
    // 24 hex digits are the first 12 bytes of the hash.
    state.token = QString::fromLatin1(
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    return state;
}

WatermarkPolicy::State WatermarkPolicy::save(qint64 userId, bool enabled, const QStringList &scopes, qint64 expectedVersion)
{
    const State current = read(userId);
    if (current.version != expectedVersion)
        throw ApiError::stale(QStringLiteral("水印设置已更新，请确认后保存"));
    // Only switching on needs a creator; someone who lost that standing can still switch the
    // watermark off.
    if (enabled && !current.eligible)
        throw ApiError::unprocessable(42201, QStringLiteral("创作者身份已失效，请关闭水印后重试"));
    if (enabled && scopes.isEmpty())
        throw ApiError::unprocessable(42201, QStringLiteral("请选择至少一种发布内容"));
    Json list = Json::array();
    // Rebuilt in the fixed order, which also removes repeats and unknown names: community,
    // creator, creator is stored as creator, community.
    for (const QString &scope : allScopes()) {
        if (scopes.contains(scope))
            list.push_back(json::utf8(scope));
    }
    // The first save inserts the author's row and later ones replace it. Each save raises the
    // version, even when nothing else changed, so other open editors become stale.
    m_context.db.run("INSERT INTO post_watermarks (user_id, enabled, scopes, version) VALUES (?, ?, ?, ?)"
                     " ON CONFLICT (user_id) DO UPDATE SET enabled = excluded.enabled, scopes = excluded.scopes,"
                     " version = excluded.version",
        userId, enabled, list, current.version + 1);
    return read(userId);
}

std::optional<QByteArray> WatermarkPolicy::stamp(const QByteArray &bytes, const QString &text)
{
    QByteArray input = bytes;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in);
    // Asked before read(), while the device still stands at the start of the picture.
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // QPainter cannot draw on indexed images, such as those of a GIF or a palette PNG, so the
    // picture is first brought into a format it can paint on.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double shorter = qMin(image.width(), image.height());
    // Sizes follow the shorter side within limits. For 1000 x 600 the font is 600 * 0.035 = 21
    // pixels and the margin 15; a shorter side of 200 would give 7 and is raised to 8, and one of
    // 2000 would give 70 and is cut to 48.
    const double fontSize = qBound(8.0, shorter * 0.035, 48.0);
    const double margin = qMax(4.0, shorter * 0.025);
    QFont font;
    font.setPixelSize(qRound(fontSize));
    font.setBold(true);
    QPainterPath path;
    const QFontMetricsF metrics(font);
    // addText places the baseline at this point, so the descent is subtracted to keep letter tails
    // above the margin, and the text's width to end it at the right margin.
    const QPointF origin(image.width() - margin - metrics.horizontalAdvance(text), image.height() - margin - metrics.descent());
    path.addText(origin, font, text);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen outline(QColor(0, 0, 0, 0xAA), qMax(1.0, fontSize * 0.09));
        outline.setJoinStyle(Qt::RoundJoin);
        // Outline first, fill second: the fill covers the inner half of the stroke, and the dark
        // rim keeps the light text readable on bright pictures.
        painter.strokePath(path, outline);
        painter.fillPath(path, QColor(255, 255, 255, 0xEB));
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // JPEG input stays JPEG. The other formats, GIF and WebP included, are written as PNG, which
    // keeps transparency.
    const QByteArray written = format == "jpeg" || format == "jpg" ? QByteArrayLiteral("JPEG") : QByteArrayLiteral("PNG");
    if (!image.save(&buffer, written.constData()))
        return std::nullopt;
    return out;
}
