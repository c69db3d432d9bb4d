/*
 * Turns sort keys into cursor text and back, and cuts fetched rows into pages. A list decodes the
 * request's cursor, fetches limit + 1 rows and has them cut here; a next cursor is made only when
 * the extra row came back, which proves there is more.
 */
#include "api/common/page_cursor.h"

#include "http/api_error.h"
#include "http/api_reply.h"

#include <QByteArray>
#include <QStringList>

namespace pageCursor {

// The keys {1700, 42} become "c1:1700:42" before the base64 step. decode insists on the same tag
// and separator, so the two change together.
QString encode(const QList<qint64> &keys)
{
    QStringList fields{QStringLiteral("c1")};
    for (const qint64 key : keys)
        fields.append(QString::number(key));
    return QString::fromLatin1(fields.join(QLatin1Char(':')).toLatin1().toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QList<qint64> decode(const QString &cursor, int count)
{
    if (cursor.isEmpty())
        return {};
    const auto invalid = [] { return ApiError::badRequest(QStringLiteral("分页游标无效")); };
    if (cursor.size() > 200)
        throw invalid();
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        cursor.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw invalid();
    const QStringList fields = QString::fromLatin1(*decoded).split(QLatin1Char(':'));
    if (fields.size() != count + 1 || fields.first() != QLatin1String("c1"))
        throw invalid();
    QList<qint64> keys;
    // Starts at 1 to step over the tag.
    for (qsizetype i = 1; i < fields.size(); ++i) {
        bool ok = false;
        const qint64 key = fields.at(i).toLongLong(&ok);
        if (!ok || key < 0)
            throw invalid();
        keys.append(key);
    }
    return keys;
}

After after(const QString &cursor)
{
    const QList<qint64> keys = decode(cursor, 2);
    if (keys.isEmpty())
        return {};
    return {1, keys.at(0), keys.at(1)};
}

Json pageOf(Json items, const IdPage &page)
{
    return ApiReply::page(std::move(items), page.nextCursor, page.hasMore);
}

IdPage keysetPage(const std::vector<SqlRow> &rows, int limit)
{
    IdPage page;
    const qsizetype shown = qMin<qsizetype>(qsizetype(rows.size()), limit);
    for (qsizetype i = 0; i < shown; ++i)
        page.ids.append(rows.at(i).integer(0));
    page.hasMore = qsizetype(rows.size()) > limit;
    // Built from the last row shown, not from the extra one; going on strictly after it puts the
    // extra row first on the next page.
    if (page.hasMore && shown > 0)
        page.nextCursor = encode({rows.at(shown - 1).integer(1), rows.at(shown - 1).integer(0)});
    return page;
}

// With offset 20, limit 10 and 11 rows, ten ids are kept and the cursor holds 30.
IdPage offsetPage(const std::vector<SqlRow> &rows, qint64 offset, int limit)
{
    IdPage page;
    const qsizetype shown = qMin<qsizetype>(qsizetype(rows.size()), limit);
    for (qsizetype i = 0; i < shown; ++i)
        page.ids.append(rows.at(i).integer(0));
    page.hasMore = qsizetype(rows.size()) > limit;
    if (page.hasMore)
        page.nextCursor = encode({offset + shown});
    return page;
}

} // namespace pageCursor
